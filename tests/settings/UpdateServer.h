#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// A real update server on loopback (update_server.py: pyftpdlib for FTP, Python's http.server in TLS for
// HTTPS), serving the files a test puts into root().
class UpdateServer
{
public:
    enum Kind { Ftp, Https };

    // `certDir` holds cert.pem and key.pem for HTTPS (see makeCertificate()); `rate` in bytes a second.
    UpdateServer(Kind kind, const QString& root, const QString& certDir = {}, int rate = 0) : m_root(root)
    {
        QDir().mkpath(root);
        QStringList args{QStringLiteral(UPDATE_SERVER_SCRIPT), kind == Ftp ? "ftp" : "https", root};
        if (kind == Ftp)
            args << "kov"
                 << "528146";
        else
            args << certDir + "/cert.pem" << certDir + "/key.pem";
        if (rate > 0)
            args << QString::number(rate);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("/usr/bin/python3", args);
        if (m_process.waitForReadyRead(15000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~UpdateServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    int port() const { return m_port; }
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

private:
    QString m_root;
    QProcess m_process;
    int m_port = 0;
};
