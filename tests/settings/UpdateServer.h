#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// A real update server on loopback (update_server.py: pyftpdlib for FTP and implicit FTPS, Python's
// http.server in TLS for HTTPS, paramiko for SFTP), serving the files a test puts into root(). The FTP, FTPS
// and SFTP servers take the user "kov" with the password "528146"; FtpAnonymous takes anonymous users only,
// FtpClosed nobody.
class UpdateServer
{
public:
    enum Kind { Ftp, Ftps, Https, Sftp, FtpAnonymous, FtpClosed };

    // `certDir` holds cert.pem and key.pem for HTTPS and FTPS (see makeCertificate()), or for SFTP the public
    // keys (*.pub) that let "kov" in; `rate`, in bytes a second, slows the FTP and HTTPS servers.
    UpdateServer(Kind kind, const QString& root, const QString& certDir = {}, int rate = 0) : m_root(root)
    {
        QDir().mkpath(root);
        const char* names[] = {"ftp", "ftps", "https", "sftp", "ftp-anonymous", "ftp-closed"};
        QStringList args{QStringLiteral(UPDATE_SERVER_SCRIPT), names[kind], root};
        if (kind == Ftp || kind == Sftp)
            args << "kov"
                 << "528146";
        else if (kind == FtpAnonymous || kind == FtpClosed)
            args << "-"
                 << "-";
        else
            args << certDir + "/cert.pem" << certDir + "/key.pem";
        if (kind == Sftp && !certDir.isEmpty())
            args << certDir;
        else if (rate > 0 && (kind == Ftp || kind == Https))
            args << QString::number(rate);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("/usr/bin/python3", args);
        // The server prints one line once it listens: the port, and for SFTP the host key after it. A loaded
        // machine may take long to start Python and its modules, so wait for that whole line (or the server's
        // end), never for a fixed moment.
        QDeadlineTimer deadline(120000);
        while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
            m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
        const QList<QByteArray> fields = m_process.readLine().trimmed().split(' ');
        m_port = fields.value(0).toInt();
        if (kind == Sftp && fields.size() == 3)
            m_hostKey = fields[1] + ' ' + fields[2];
    }
    ~UpdateServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    int port() const { return m_port; }
    // The SFTP server's host key, as known_hosts lists it after the host: "<type> <base64>".
    QByteArray hostKey() const { return m_hostKey; }
    QString root() const { return m_root; }
    void put(const QString& name, const QByteArray& bytes) const
    {
        QFile file(QDir(m_root).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A self-signed certificate for 127.0.0.1 in `dir` (cert.pem, key.pem); false when openssl failed.
    static bool makeCertificate(const QString& dir)
    {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                  "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem", "-days", "2", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
    }

    // An SSH key pair without a passphrase (`type` as ssh-keygen -t takes it) at `path` and `path`.pub.
    static bool makeSshKey(const QString& type, const QString& path)
    {
        QProcess keygen;
        keygen.setProcessChannelMode(QProcess::MergedChannels);
        keygen.start("ssh-keygen", {"-q", "-t", type, "-N", "", "-C", "", "-f", path});
        return keygen.waitForFinished(30000) && keygen.exitCode() == 0;
    }

private:
    QString m_root;
    QProcess m_process;
    int m_port = 0;
    QByteArray m_hostKey;
};
