// links: cardsuite_settings
#include "LangTable.h"
#include "UpdateTransfer.h"

#include <QSignalSpy>
#include <QTest>

// libcurl for Windows has no SSH: an sftp:// update source is refused at once, in the user's language,
// while the kinds of address the build can fetch pass the connect step.
class tst_win_updatesource : public QObject
{
    Q_OBJECT
private slots:
    void connectStep_data();
    void connectStep();
};

void tst_win_updatesource::connectStep_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("refused");
    QTest::newRow("sftp is refused") << "sftp://updates.example.org/cardsuite/" << true;
    QTest::newRow("sftp in capitals is refused too") << "SFTP://updates.example.org/" << true;
    QTest::newRow("https passes") << "https://updates.example.org/cardsuite/" << false;
    QTest::newRow("ftps passes") << "ftps://updates.example.org/" << false;
    QTest::newRow("a bare host is ftp and passes") << "updates.example.org" << false;
}

void tst_win_updatesource::connectStep()
{
    QFETCH(QString, address);
    QFETCH(bool, refused);
    UpdateTransfer transfer;
    QSignalSpy done(&transfer, &UpdateTransfer::done);
    transfer.connectToHost(address, 21);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(done.first().first().toBool(), refused);
    QCOMPARE(transfer.error(), refused ? UpdateTransfer::Unsupported : UpdateTransfer::NoError);
    QCOMPARE(transfer.errorString(), refused ? langText(Lang::UpdateSftpUnavailable) : QString());
}

QTEST_GUILESS_MAIN(tst_win_updatesource)
#include "tst_win_updatesource.moc"
