"""Update servers for the update page's tests, on 127.0.0.1 and a free port, serving one folder.

    update_server.py ftp ROOT USER PASSWORD [BYTES_PER_SECOND]
    update_server.py https ROOT CERT KEY [BYTES_PER_SECOND]
    update_server.py ftps ROOT CERT KEY
    update_server.py ftp-anonymous ROOT - -
    update_server.py ftp-closed ROOT - -
    update_server.py sftp ROOT USER PASSWORD [KEY_FOLDER]

The port is printed on the first line of standard output once the server listens; an SFTP server prints its
host key, made for the run, on the same line after the port, as known_hosts writes it ("ecdsa-sha2-nistp256
AAAA..."), so that a reader never sees the port without the key. The SFTP server
also lets USER in with any public key of KEY_FOLDER/*.pub, read at each login. A rate (FTP and HTTPS) sends
files no faster than that many bytes a second. The server runs until it is killed. The FTPS server speaks TLS from the
first byte (implicit FTPS, what ftps:// addresses mean), with the data connections in TLS too, and takes the
user "kov" with the password "528146". The "ftp-anonymous" server takes anonymous users only (any password), the
"ftp-closed" one nobody at all.
"""
import http.server
import os
import socket
import ssl
import sys
import threading
import time


def serve_ftp(root, user, password, rate=0, tls=None, anonymous=False):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer
    import logging

    logging.disable(logging.CRITICAL)
    authorizer = DummyAuthorizer()
    if anonymous:
        authorizer.add_anonymous(root)
    elif user:
        authorizer.add_user(user, password, root, perm="elr")
    handler = FTPHandler
    if tls:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class ImplicitTls(TLS_FTPHandler):
            # The greeting waits for the handshake that starts the connection.
            def handle(self):
                self.secure_connection(self.ssl_context)

            def handle_ssl_established(self):
                FTPHandler.handle(self)

        class DataTls(TLS_DTPHandler):
            # libcurl begins the data connection's handshake as soon as it is connected, before it sends
            # RETR; pyftpdlib would take that early read for a closed connection.
            def readable(self):
                return self._ssl_accepting or super().readable()

        handler = ImplicitTls
        handler.dtp_handler = DataTls
        handler.certfile, handler.keyfile = tls
        handler.tls_data_required = True
        # The data connections resume the control connection's TLS session, as libcurl asks; OpenSSL
        # refuses that unless the context has a session id.
        handler.get_ssl_context().set_session_id(b"update_server")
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


def serve_sftp(root, user, password, key_folder):
    import glob
    import paramiko

    host_key = paramiko.ECDSAKey.generate()

    class Login(paramiko.ServerInterface):
        def get_allowed_auths(self, username):
            return "password,publickey" if key_folder else "password"

        def check_auth_publickey(self, username, key):
            if username != user or not key_folder:
                return paramiko.AUTH_FAILED
            for name in glob.glob(os.path.join(key_folder, "*.pub")):
                with open(name) as file:
                    if file.read().split()[1] == key.get_base64():
                        return paramiko.AUTH_SUCCESSFUL
            return paramiko.AUTH_FAILED

        def check_auth_password(self, username, given):
            if username == user and given == password:
                return paramiko.AUTH_SUCCESSFUL
            return paramiko.AUTH_FAILED

        def check_channel_request(self, kind, chanid):
            if kind == "session":
                return paramiko.OPEN_SUCCEEDED
            return paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED

    class Reader(paramiko.SFTPHandle):
        def stat(self):
            return paramiko.SFTPAttributes.from_stat(os.fstat(self.readfile.fileno()))

    class Files(paramiko.SFTPServerInterface):
        # The served folder is the server's "/"; no path leads out of it.
        def local(self, path):
            return os.path.join(root, os.path.normpath("/" + path).lstrip("/"))

        def canonicalize(self, path):
            return os.path.normpath("/" + path)

        def stat(self, path):
            try:
                return paramiko.SFTPAttributes.from_stat(os.stat(self.local(path)))
            except OSError as error:
                return paramiko.SFTPServer.convert_errno(error.errno)

        lstat = stat

        def list_folder(self, path):
            try:
                folder = self.local(path)
                return [paramiko.SFTPAttributes.from_stat(os.stat(os.path.join(folder, name)), name)
                        for name in os.listdir(folder)]
            except OSError as error:
                return paramiko.SFTPServer.convert_errno(error.errno)

        def open(self, path, flags, attr):
            if flags & (os.O_WRONLY | os.O_RDWR):
                return paramiko.SFTP_PERMISSION_DENIED
            try:
                handle = Reader(flags)
                handle.readfile = open(self.local(path), "rb")
                return handle
            except OSError as error:
                return paramiko.SFTPServer.convert_errno(error.errno)

    def session(connection):
        transport = paramiko.Transport(connection)
        transport.add_server_key(host_key)
        transport.set_subsystem_handler("sftp", paramiko.SFTPServer, Files)
        try:
            transport.start_server(server=Login())
        except (paramiko.SSHException, EOFError, OSError):
            transport.close()

    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], host_key.get_name(), host_key.get_base64(), flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=session, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    kind, root, a, b = sys.argv[1:5]
    extra = sys.argv[5] if len(sys.argv) > 5 else ""
    if kind == "sftp":
        serve_sftp(root, a, b, extra)
    elif kind == "ftp-anonymous":
        serve_ftp(root, None, None, anonymous=True)
    elif kind == "ftp-closed":
        serve_ftp(root, None, None)
    elif kind == "ftps":
        serve_ftp(root, "kov", "528146", tls=(a, b))
    else:
        {"ftp": serve_ftp, "https": serve_https}[kind](root, a, b, int(extra or 0))
