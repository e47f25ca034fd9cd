#include "PppCardDialler.h"
#include "devcommand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The card library's dialler over a stand-in pppd: what each way a dial ends becomes as a result code.
class tst_pppcarddialler : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void connectResult_data();
    void connectResult();

private:
    QTemporaryDir m_dir;
};

void tst_pppcarddialler::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir::setCurrent(m_dir.path());
    qputenv("CARDSUITE_PPPD", (qEnvironmentVariable("CARDSUITE_SOURCE_DIR") + "/tests/ppp/fake-pppd").toLocal8Bit());
}

void tst_pppcarddialler::connectResult_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<bool>("autoApn");
    QTest::addColumn<int>("result");
    QTest::newRow("the link comes up") << QByteArray("up") << false << int(DEV_OK);
    QTest::newRow("no carrier, the port still there") << QByteArray("nocarrier") << false << int(DEV_ERR_NO_CARRIER);
    QTest::newRow("the port vanished during the dial: card gone")
        << QByteArray("gone") << false << int(DEV_ERR_CARD_GONE);
    // The card library looks an automatic APN up before it hands over; one that was not never reaches pppd.
    QTest::newRow("an automatic profile not looked up") << QByteArray("up") << true << int(DEV_ERR_BAD_ARGUMENT);
}

void tst_pppcarddialler::connectResult()
{
    QFETCH(QByteArray, mode);
    QFETCH(bool, autoApn);
    QFETCH(int, result);
    const QString port = m_dir.filePath("ttyUSB2");
    QFile file(port);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("FAKE_PPPD_MODE", mode);
    PppCardDialler dialler;
    ConnectionProfile profile;
    profile.autoApn = autoApn;
    QCOMPARE(dialler.connect({port, "*99#", profile}), result);
    QCOMPARE(dialler.hangUp(), int(DEV_OK));
    QFile::remove(port);
}

QTEST_GUILESS_MAIN(tst_pppcarddialler)
#include "tst_pppcarddialler.moc"
