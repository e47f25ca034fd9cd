#include "AppSettings.h"
#include "CardThread.h"
#include "ConnectionFlag.h"
#include "DevResultText.h"
#include "FakeCard.h"
#include "ProfileStore.h"
#include "connectingDlg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

// A card that answers a dial and a hang-up with preset results, a dial after a pause if asked, and records
// each operation and the profile it dialled with. It runs on the card thread.
class FakeDialCard : public FakeCard
{
public:
    enum Operation { Connect, HangUp };

    int dial(const ConnectionProfile& profile, const QString& number) override
    {
        {
            QMutexLocker lock(&mutex);
            operations.append(Connect);
            entries.append(profile.name + u'|' + profile.apn + u'|' + number);
        }
        // A dial waits as a slow card would, unless it is cancelled (pppd ended); a card that ignores the
        // cancel answers its result all the same.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < delayMs) {
            if (cancelled && honoursCancel)
                return DEV_ERR_CANCELLED;
            QThread::msleep(10);
        }
        return connectResult;
    }
    int hangUp() override
    {
        QMutexLocker lock(&mutex);
        operations.append(HangUp);
        return hangUpResult;
    }
    void cancel(bool) override { cancelled = true; }

    QList<int> operations;
    QStringList entries;
    int connectResult = DEV_OK;
    int hangUpResult = DEV_OK;
    int delayMs = 0;
    bool honoursCancel = true;
    std::atomic_bool cancelled{false};
};

class tst_connectingDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dialSucceeds();
    void dialFailsWithTheReasonAndRedials();
    void hangUpSucceeds();
    void hangUpFailsAndKeepsTheConnection();
    void eventLoopRunsDuringALongDial();
    void cancelWhileDialling_data();
    void cancelWhileDialling();

private:
    static QString line(const connectingDlg& dlg) { return dlg.findChild<QLabel*>("lbShow")->text(); }
    static QPushButton* button(const connectingDlg& dlg, const char* name)
    {
        return dlg.findChild<QPushButton*>(QLatin1String(name));
    }
    std::unique_ptr<QTemporaryDir> m_dir;
    AppSettings m_settings;
};

void tst_connectingDlg::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_settings.LangID = 0;
    setAppSettings(&m_settings);
    connectionFlag() = false;
    ProfileStore profiles(QString::fromLatin1(ProfileFile));
    ConnectionProfile home;
    home.name = QStringLiteral("Home");
    QVERIFY(profiles.save(home));
    ConnectionProfile work;
    work.name = QStringLiteral("Work");
    work.autoApn = false;
    work.apn = QStringLiteral("corp.example");
    work.isDefault = true;
    QVERIFY(profiles.save(work));
}

void tst_connectingDlg::cleanup()
{
    setAppSettings(nullptr);
}

void tst_connectingDlg::dialSucceeds()
{
    FakeDialCard card;
    connectingDlg dlg;
    dlg.netDial();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Dial-up"));
    QCOMPARE(line(dlg), QStringLiteral("Connecting..."));
    QVERIFY(!button(dlg, "pbRedial")->isVisible());
    QVERIFY(button(dlg, "pbCannel")->isVisible()); // a dial can be given up from the start
    QTRY_VERIFY_WITH_TIMEOUT(connectionFlag(), 3000);
    QCOMPARE(card.entries, QStringList{"Work|corp.example|*99#"}); // the default profile, read at the dial
    QCOMPARE(card.operations, QList<int>{FakeDialCard::Connect});
    QTRY_COMPARE_WITH_TIMEOUT(line(dlg), QStringLiteral("Connected..."), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 3000);
}

void tst_connectingDlg::dialFailsWithTheReasonAndRedials()
{
    FakeDialCard card;
    card.connectResult = DEV_ERR_NO_CARRIER;
    connectingDlg dlg;
    dlg.netDial();
    QTRY_VERIFY_WITH_TIMEOUT(line(dlg).startsWith("Connection failed..."), 4000);
    QVERIFY(line(dlg).contains(devResultText(DEV_ERR_NO_CARRIER, 0)));
    QVERIFY(!connectionFlag());
    QVERIFY(button(dlg, "pbRedial")->isVisible() && button(dlg, "pbRedial")->isEnabled());
    QVERIFY(button(dlg, "pbCannel")->isVisible());

    card.connectResult = DEV_ERR_PERMISSION;
    button(dlg, "pbRedial")->click();
    QCOMPARE(line(dlg), QStringLiteral("Connecting..."));
    QTRY_VERIFY_WITH_TIMEOUT(line(dlg).contains(devResultText(DEV_ERR_PERMISSION, 0)), 4000);
    QCOMPARE(card.operations.size(), 2);
    button(dlg, "pbCannel")->click();
    QVERIFY(!dlg.isVisible());
}

void tst_connectingDlg::hangUpSucceeds()
{
    FakeDialCard card;
    connectionFlag() = true;
    connectingDlg dlg;
    dlg.disDial();
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Disconnect"));
    QCOMPARE(line(dlg), QStringLiteral("Disconnecting...."));
    QTRY_COMPARE_WITH_TIMEOUT(line(dlg), QStringLiteral(" Disconnected..."), 3000);
    QVERIFY(!connectionFlag());
    QCOMPARE(card.operations, QList<int>{FakeDialCard::HangUp});
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 3000);

    m_settings.LangID = 2; // the hang-up texts follow the interface language
    connectionFlag() = true;
    dlg.disDial();
    QCOMPARE(line(dlg), QStringLiteral("正在断开连接...."));
    QTRY_COMPARE_WITH_TIMEOUT(line(dlg), QStringLiteral(" 已断开..."), 3000);
}

void tst_connectingDlg::hangUpFailsAndKeepsTheConnection()
{
    FakeDialCard card;
    card.hangUpResult = DEV_ERR_CARD_GONE;
    connectionFlag() = true;
    connectingDlg dlg;
    dlg.disDial();
    QTRY_VERIFY_WITH_TIMEOUT(line(dlg).startsWith(" Disconnect failed..."), 3000);
    QVERIFY(line(dlg).contains(devResultText(DEV_ERR_CARD_GONE, 0)));
    QVERIFY(connectionFlag());
    QVERIFY(dlg.isVisible());
    QVERIFY(!button(dlg, "pbRedial")->isVisible());
}

void tst_connectingDlg::eventLoopRunsDuringALongDial()
{
    FakeDialCard card;
    card.delayMs = 10000;
    connectingDlg dlg;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(100);
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    dlg.netDial();
    QTRY_VERIFY_WITH_TIMEOUT(connectionFlag(), 15000);
    // The dial took ten seconds on the card thread; the GUI thread's timer kept firing all along.
    QVERIFY2(ticks >= 80, qPrintable(QString::number(ticks)));
}

void tst_connectingDlg::cancelWhileDialling_data()
{
    QTest::addColumn<int>("cancelAfterMs");
    QTest::addColumn<bool>("honoursCancel");
    QTest::addColumn<QList<int>>("operations");
    QTest::newRow("before the dial reached the card: nothing is dialled") << 300 << true << QList<int>{};
    QTest::newRow("while the card dials: the dial ends at once") << 1500 << true << QList<int>{FakeDialCard::Connect};
    QTest::newRow("a dial that got through anyway is hung up")
        << 1500 << false << QList<int>{FakeDialCard::Connect, FakeDialCard::HangUp};
}

void tst_connectingDlg::cancelWhileDialling()
{
    QFETCH(int, cancelAfterMs);
    QFETCH(bool, honoursCancel);
    QFETCH(QList<int>, operations);
    FakeDialCard card;
    card.delayMs = honoursCancel ? 60000 : 1000;
    card.honoursCancel = honoursCancel;
    connectingDlg dlg;
    dlg.netDial();
    QTest::qWait(cancelAfterMs);
    QElapsedTimer took;
    took.start();
    button(dlg, "pbCannel")->click();
    QVERIFY(!dlg.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isBusy(), 3000);
    QVERIFY2(took.elapsed() < 1500, qPrintable(QString::number(took.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(card.operations, operations, 3000);
    QVERIFY(!connectionFlag());
    QVERIFY(!line(dlg).startsWith("Connection failed"));
    QVERIFY(!dlg.isVisible());
}

QTEST_MAIN(tst_connectingDlg)
#include "tst_connectingDlg.moc"
