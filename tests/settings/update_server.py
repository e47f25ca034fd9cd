"""Update servers for the update page's tests, on 127.0.0.1 and a free port, serving one folder.

    update_server.py ftp ROOT USER PASSWORD [BYTES_PER_SECOND]
    update_server.py https ROOT CERT KEY [BYTES_PER_SECOND]

The port is printed on the first line of standard output once the server listens. A rate sends files no
faster than that many bytes a second. The server runs until it is killed.
"""
import http.server
import ssl
import sys
import time


def serve_ftp(root, user, password, rate):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer
    import logging

    logging.disable(logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.1  # a refused login answers at once
    if rate:
        ThrottledDTPHandler.write_limit = rate
        handler.dtp_handler = ThrottledDTPHandler
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever()


def serve_https(root, cert, key, rate):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def log_message(self, *args):
            pass

        def copyfile(self, source, target):
            if not rate:
                return super().copyfile(source, target)
            while chunk := source.read(max(1, rate // 10)):
                target.write(chunk)
                target.flush()
                time.sleep(0.1)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    kind, root, a, b = sys.argv[1:5]
    rate = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    (serve_ftp if kind == "ftp" else serve_https)(root, a, b, rate)
