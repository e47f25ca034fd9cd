#include "AppSettings.h"
#include "CardThread.h"
#include "ConnectionFlag.h"
#include "DevResultText.h"
#include "FakeCard.h"
#include "LangTable.h"
#include "LimitsPanel.h"
#include "MessageBox.h"
#include "TrafficMonitor.h"
#include "connectedState.h"
#include "d_setINI.h"
#include "drawCurve.h"

#include <QApplication>
#include <QCheckBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

class tst_connectedState : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstTickShowsTrafficAndSpeed();
    void quietLinkShowsZeroSpeed();
    void captionsFollowTheLanguage();
    void totalsAreSavedAtExitAndShownPerView();
    void durations_data();
    void durations();
    void damagedTotalsFileIsKept();
    void timeCountsOnlyWhileTheLinkIsUp();
    void dayAndMonthViewsStartAgain();
    void periodTotalsFollowTheTraffic();
    void units_data();
    void units();
    void limitCrossedInOneTickWarnsTwiceInOrder();
    void monthOverItsLimitAtStartIsSaid();
    void hangUpIsAskedOnce_data();
    void hangUpIsAskedOnce();
    void warningsSurviveARestart_data();
    void warningsSurviveARestart();
    void limitBarsAndCaptions_data();
    void limitBarsAndCaptions();
    void panelWritesTheRecord();
    void accountingRunsWithoutTheWindow();
    void curveShowsTheSamplesSinceStart();

private:
    QString text(const connectedState& w, const char* name) const
    {
        const auto* label = w.findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    AppSettings m_settings;
    qint64 m_elapsed = 0;
    QDateTime m_now;
    int m_in = 0;
    int m_out = 0;
    bool m_up = true;
    TrafficSources sources()
    {
        return {[this] { return m_elapsed; }, [this] { return m_now; }, [this] { return m_in; },
                [this] { return m_out; }, [this] { return m_up; }};
    }
};

void tst_connectedState::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_settings = AppSettings{};
    m_settings.LangID = 0;
    setAppSettings(&m_settings);
    MessageBox::answeredBoxes().clear();
    m_elapsed = 0;
    m_now = QDateTime(QDate(2026, 8, 31), QTime(23, 59, 0));
    m_in = m_out = 0;
    m_up = true;
}

void tst_connectedState::cleanup()
{
    setAppSettings(nullptr);
}

void tst_connectedState::firstTickShowsTrafficAndSpeed()
{
    TrafficMonitor monitor(sources());
    connectedState window(&monitor);
    QCOMPARE(text(window, "lbAllTime"), QStringLiteral("00:00:00"));
    m_elapsed = 3000;
    m_in = 3000000;
    m_out = 150000;
    monitor.tick();
    QCOMPARE(text(window, "lbInTaitel"), QStringLiteral("3.0 MB"));
    QCOMPARE(text(window, "lbInSpeed"), QStringLiteral("1.00 MB/s"));
    QCOMPARE(text(window, "lbOutTaitel"), QStringLiteral("150 kB"));
    QCOMPARE(text(window, "lbOutSpeed"), QStringLiteral("50.0 kB/s"));
    QCOMPARE(text(window, "lbAllTime"), QStringLiteral("00:00:03"));
    QCOMPARE(window.curve()->downPoints().size(), 1);
}

void tst_connectedState::quietLinkShowsZeroSpeed()
{
    TrafficMonitor monitor(sources());
    connectedState window(&monitor);
    m_elapsed = 3000;
    m_in = 3000000;
    monitor.tick();
    m_elapsed = 6000;
    monitor.tick();
    QCOMPARE(text(window, "lbInSpeed"), QStringLiteral("0.0 kB/s"));
    QCOMPARE(text(window, "lbInTaitel"), QStringLiteral("3.0 MB"));
}

void tst_connectedState::captionsFollowTheLanguage()
{
    {
        TrafficMonitor monitor(sources());
        connectedState window(&monitor);
        QCOMPARE(text(window, "down"), QStringLiteral("Download"));
        QCOMPARE(text(window, "time"), QStringLiteral("Time online"));
        QCOMPARE(window.findChild<QRadioButton*>("rbMouth")->text(), QStringLiteral("Month"));
    }
    m_settings.LangID = 2;
    TrafficMonitor monitor(sources());
    connectedState window(&monitor);
    QCOMPARE(text(window, "speedTitle"), QStringLiteral("速率"));
    QCOMPARE(text(window, "up"), QStringLiteral("上传"));
    QCOMPARE(window.findChild<QRadioButton*>("rbday")->text(), QStringLiteral("本日"));
}

void tst_connectedState::totalsAreSavedAtExitAndShownPerView()
{
    {
        TrafficMonitor monitor(sources());
        connectedState window(&monitor);
        m_elapsed = 60000;
        m_in = 5000000;
        m_out = 1000000;
        monitor.tick(); // 23:59:00 on 31 August
        m_now = m_now.addSecs(120);
        m_elapsed = 180000;
        m_in = 12000000;
        monitor.tick(); // 00:01:00 on 1 September
    }
    TrafficTotals saved;
    QCOMPARE(saved.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(saved.running, (TrafficTriple{180, 12, 1}));
    QCOMPARE(saved.months.value(8), (TrafficTriple{60, 5, 1}));
    QCOMPARE(saved.months.value(9), (TrafficTriple{120, 7, 0}));
    QCOMPARE(saved.years.value(2026), (TrafficTriple{180, 12, 1}));

    // A second run: the day view shows today's totals (1 September), the others the month and the year.
    m_elapsed = 0;
    m_in = m_out = 0;
    TrafficMonitor monitor(sources());
    connectedState window(&monitor);
    QCOMPARE(text(window, "lbTetailTime"), QStringLiteral("00:02:00"));
    QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("7.0 MB"));
    window.findChild<QRadioButton*>("rbMouth")->click();
    QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("7.0 MB"));
    window.findChild<QRadioButton*>("rbYear")->click();
    QCOMPARE(text(window, "lbTetailTime"), QStringLiteral("00:03:00"));
    m_now = QDateTime(QDate(2027, 2, 1), QTime(12, 0));
    window.findChild<QRadioButton*>("rbMouth")->click(); // nothing counted in February 2027
    QCOMPARE(text(window, "lbTetailTime"), QStringLiteral("00:00:00"));
    window.findChild<QRadioButton*>("rbYear")->click();
    QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("0 kB"));
}

void tst_connectedState::timeCountsOnlyWhileTheLinkIsUp()
{
    {
        TrafficMonitor monitor(sources());
        connectedState window(&monitor);
        m_up = false;
        for (m_elapsed = 3000; m_elapsed <= 321000; m_elapsed += 3000)
            monitor.tick();
        QCOMPARE(text(window, "lbAllTime"), QStringLiteral("00:00:00"));

        // The dial: the run's figures start here, and its time counts from now on.
        m_up = true;
        m_in = 2000000;
        for (int i = 0; i < 20; ++i, m_elapsed += 3000)
            monitor.tick();
        QCOMPARE(text(window, "lbAllTime"), QStringLiteral("00:01:00"));
        QCOMPARE(text(window, "lbInTaitel"), QStringLiteral("2.0 MB"));

        // Hung up: the figures of the run stay on show, the time stands still.
        m_up = false;
        m_in = 0;
        for (int i = 0; i < 5; ++i, m_elapsed += 3000)
            monitor.tick();
        QCOMPARE(text(window, "lbAllTime"), QStringLiteral("00:01:00"));

        // The next dial starts a new run.
        m_up = true;
        m_in = 1000000;
        monitor.tick();
        QCOMPARE(text(window, "lbAllTime"), QStringLiteral("00:00:03"));
        QCOMPARE(text(window, "lbInTaitel"), QStringLiteral("1.0 MB"));
    }
    TrafficTotals saved;
    QCOMPARE(saved.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(saved.running, (TrafficTriple{63, 3, 0}));
}

void tst_connectedState::dayAndMonthViewsStartAgain()
{
    // Saved on 20 August 2025: that day's totals and an August entry of 2025.
    QByteArray file;
    {
        QDataStream out(&file, QIODevice::WriteOnly);
        for (qint32 w : {5000, 50, 5, 252, 8, 4000, 40, 4, 254, 2025, 5000, 50, 5, 250, 20250820, 600, 6, 0})
            out << w;
    }
    QFile f("timeFlow.dat");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();

    m_now = QDateTime(QDate(2025, 8, 20), QTime(18, 0));
    {
        TrafficMonitor monitor(sources());
        connectedState window(&monitor);
        QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("6.0 MB"));
        window.findChild<QRadioButton*>("rbMouth")->click();
        QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("40.0 MB"));
    }

    // A year later, in August again: the day and the month start from zero, the running total goes on.
    m_now = QDateTime(QDate(2026, 8, 3), QTime(9, 0));
    {
        TrafficMonitor monitor(sources());
        connectedState window(&monitor);
        QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("0 kB"));
        window.findChild<QRadioButton*>("rbMouth")->click();
        QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("0 kB"));
        m_elapsed = 3000;
        m_in = 2000000;
        monitor.tick();
        QVERIFY(monitor.saveTotals());
        window.findChild<QRadioButton*>("rbMouth")->click();
        QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("2.0 MB"));
        window.findChild<QRadioButton*>("rbday")->click();
        QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("2.0 MB"));
    }
    TrafficTotals saved;
    QCOMPARE(saved.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(saved.running, (TrafficTriple{5003, 52, 5}));
    QCOMPARE(saved.months.value(8), (TrafficTriple{3, 2, 0}));
    QCOMPARE(saved.years.value(2025), (TrafficTriple{5000, 50, 5}));
    QCOMPARE(saved.lastDay, QDate(2026, 8, 3));
}

void tst_connectedState::periodTotalsFollowTheTraffic()
{
    m_now = QDateTime(QDate(2026, 9, 2), QTime(10, 0));
    TrafficMonitor monitor(sources());
    connectedState window(&monitor);
    window.findChild<QRadioButton*>("rbMouth")->click();
    // Connected, the month view follows each tick without another click, fractions of a megabyte included.
    m_elapsed = 3000;
    m_in = 2500000;
    m_out = 400000;
    monitor.tick();
    QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("2.5 MB"));
    QCOMPARE(text(window, "lbOutTaitelFlow"), QStringLiteral("400 kB"));
    QCOMPARE(text(window, "lbTetailTime"), QStringLiteral("00:00:03"));
    m_elapsed = 6000;
    m_in = 4000000;
    monitor.tick();
    QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("4.0 MB"));
    QCOMPARE(text(window, "lbTetailTime"), QStringLiteral("00:00:06"));
    window.findChild<QRadioButton*>("rbday")->click();
    QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("4.0 MB"));
}

void tst_connectedState::units_data()
{
    QTest::addColumn<double>("bytesPerMs");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("amount");
    // 300 KiB/s is 307.2 decimal kilobytes a second.
    QTest::newRow("300 KiB/s, 150 kB") << 307.2 << qint64(150000) << "307.2 kB/s"
                                       << "150 kB";
    QTest::newRow("idle") << 0.0 << qint64(0) << "0.0 kB/s"
                          << "0 kB";
    QTest::newRow("megabytes keep a decimal") << 999.94 << qint64(12345678) << "999.9 kB/s"
                                              << "12.3 MB";
    QTest::newRow("past a megabyte a second") << 2500.0 << qint64(999999) << "2.50 MB/s"
                                              << "1.0 MB";
    QTest::newRow("gigabytes") << 1000.0 << qint64(3210000000LL) << "1.00 MB/s"
                               << "3.21 GB";
}

void tst_connectedState::units()
{
    QFETCH(double, bytesPerMs);
    QFETCH(qint64, bytes);
    QFETCH(QString, speed);
    QFETCH(QString, amount);
    QCOMPARE(speedText(bytesPerMs), speed);
    QCOMPARE(megabytesText(bytes), amount);
}

void tst_connectedState::durations_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("under an hour") << qint64(3599) << "00:59:59";
    QTest::newRow("a day does not wrap to zero") << qint64(86405) << "24:00:05";
    QTest::newRow("a month of totals") << qint64(3600 * 300 + 61) << "300:01:01";
}

void tst_connectedState::durations()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(durationText(seconds), text);
}

void tst_connectedState::damagedTotalsFileIsKept()
{
    QByteArray damaged;
    {
        QDataStream out(&damaged, QIODevice::WriteOnly);
        out << qint32(100) << qint32(4) << qint32(2) << qint32(252) << qint32(8);
    }
    QFile file("timeFlow.dat");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    {
        TrafficMonitor monitor(sources());
        QCOMPARE(monitor.totals().running, (TrafficTriple{100, 4, 2}));
    }
    QFile aside("timeFlow.dat.damaged");
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), damaged);
    TrafficTotals saved;
    QCOMPARE(saved.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(saved.running, (TrafficTriple{100, 4, 2}));
}

// A 100 MB allowance passed in one tick: the share and the limit are both said, the share first, and neither
// again while the traffic goes on.
void tst_connectedState::limitCrossedInOneTickWarnsTwiceInOrder()
{
    m_settings.DataLimit = 100;
    TrafficMonitor monitor(sources());
    QSignalSpy warnings(&monitor, &TrafficMonitor::limitWarning);
    QSignalSpy saves(&monitor, &TrafficMonitor::settingsChanged);
    m_elapsed = 3000;
    m_in = 150000000;
    monitor.tick();
    QCOMPARE(warnings.size(), 2);
    QCOMPARE(warnings[0][0].toString(), QStringLiteral("80% of this month's data allowance is used; 0 kB left."));
    QCOMPARE(warnings[1][0].toString(), QStringLiteral("This month's data allowance of 100.0 MB is used up."));
    QCOMPARE(m_settings.DataWarned, 20260801);
    QCOMPARE(m_settings.DataReached, 20260801);
    QCOMPARE(saves.size(), 1);
    m_elapsed = 6000;
    m_in = 160000000;
    monitor.tick();
    QCOMPARE(warnings.size(), 2);
    QVERIFY(MessageBox::answeredBoxes().isEmpty()); // no hang-up was chosen: nothing is asked
}

// Traffic counted before the allowance was set (or before a restart into a month already over it) is said
// once the window is up, when its owner listens: not from inside the constructor.
void tst_connectedState::monthOverItsLimitAtStartIsSaid()
{
    {
        TrafficMonitor monitor(sources());
        connectedState window(&monitor);
        m_elapsed = 3000;
        m_in = 300000000;
        monitor.tick();
    }
    m_settings.DataLimit = 200;
    m_elapsed = 0;
    m_in = 0;
    TrafficMonitor monitor(sources());
    connectedState window(&monitor);
    QSignalSpy warnings(&monitor, &TrafficMonitor::limitWarning);
    QTRY_COMPARE(warnings.size(), 2);
    QCOMPARE(text(window, "dataLeft"), QStringLiteral("Data left: 0 kB of 200.0 MB"));
}

// With "offer to hang up" on, the limit asks once; Yes hangs up on the card, No leaves the link standing.
void tst_connectedState::hangUpIsAskedOnce_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("cardAnswer");
    QTest::addColumn<bool>("hungUp");
    QTest::newRow("yes hangs up") << int(QMessageBox::Yes) << int(DEV_OK) << true;
    QTest::newRow("no leaves the link") << int(QMessageBox::No) << int(DEV_OK) << false;
    QTest::newRow("a hang-up the card refuses is said") << int(QMessageBox::Yes) << int(DEV_ERR_TIMEOUT) << false;
}

void tst_connectedState::hangUpIsAskedOnce()
{
    QFETCH(int, answer);
    QFETCH(int, cardAnswer);
    QFETCH(bool, hungUp);
    FakeCard card;
    card.writeResult = cardAnswer;
    connectionFlag() = true;
    m_settings.TimeLimit = 1;
    m_settings.HangUpAtLimit = 1;
    TrafficMonitor monitor(sources());
    QSignalSpy warnings(&monitor, &TrafficMonitor::limitWarning);
    MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
    if (cardAnswer != DEV_OK)
        MessageBox::setNextAnswer(QMessageBox::Ok); // the failure's box
    m_elapsed = 3601000;
    monitor.tick();
    QStringList boxes{QStringLiteral("Usage limit|This month's time allowance of 01:00:00 is used up.\nHang up now?")};
    if (cardAnswer != DEV_OK)
        boxes << QStringLiteral("Usage limit|The connection could not be ended: ") +
                     devResultText(cardAnswer, LangEnglish);
    QTRY_COMPARE_WITH_TIMEOUT(MessageBox::answeredBoxes(), boxes, 5000);
    // The share is warned of; the limit is said by the question alone.
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings[0][0].toString(), QStringLiteral("80% of this month's time allowance is used; 00:00:00 left."));
    if (hungUp) {
        QTRY_VERIFY_WITH_TIMEOUT(!connectionFlag().load(), 5000);
    } else {
        // A job behind the hang-up (or in place of it) shows that everything handed over has reported.
        bool done = false;
        CardThread::instance().run(
            &monitor, [] { return 0; }, [&done](int) { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(connectionFlag().load());
    }
    {
        QMutexLocker lock(&card.mutex);
        QCOMPARE(card.writes.contains(QStringLiteral("hangUp")), answer == QMessageBox::Yes);
    }
    m_elapsed = 7201000;
    monitor.tick();
    QCOMPARE(MessageBox::answeredBoxes(), boxes);
    connectionFlag() = false;
}

// What was said is saved with the settings: a restart in the same accounting month is silent, the next month
// warns again.
void tst_connectedState::warningsSurviveARestart_data()
{
    QTest::addColumn<QDateTime>("restartAt");
    QTest::addColumn<int>("warnings");
    QTest::newRow("same accounting month") << QDateTime(QDate(2026, 9, 14), QTime(9, 0)) << 0;
    QTest::newRow("next accounting month") << QDateTime(QDate(2026, 9, 15), QTime(9, 0)) << 2;
}

void tst_connectedState::warningsSurviveARestart()
{
    QFETCH(QDateTime, restartAt);
    QFETCH(int, warnings);
    d_setINI store(QStringLiteral("AppSetting.ini"));
    store.writeDefaults(m_now.date());
    m_settings.DataLimit = 1;
    m_settings.DataUnit = 1; // GB
    m_settings.LimitStartDay = 15;
    {
        TrafficMonitor monitor(sources());
        connect(&monitor, &TrafficMonitor::settingsChanged, this, [&] { saveSettings(store, m_settings); });
        QSignalSpy said(&monitor, &TrafficMonitor::limitWarning);
        m_elapsed = 3000;
        m_in = 2000000000;
        monitor.tick();
        QCOMPARE(said.size(), 2);
    }
    AppSettings restarted;
    loadSettings(d_setINI(QStringLiteral("AppSetting.ini")), restarted);
    QCOMPARE(restarted.DataReached, 20260815);
    setAppSettings(&restarted);
    // The traffic of the second run is on a later day of the history; the month counts both.
    m_now = restartAt;
    m_elapsed = 0;
    m_in = 0;
    TrafficMonitor monitor(sources());
    QSignalSpy said(&monitor, &TrafficMonitor::limitWarning);
    m_elapsed = 3000;
    m_in = 1500000000;
    monitor.tick();
    QCOMPARE(said.size(), warnings);
    setAppSettings(&m_settings);
}

void tst_connectedState::limitBarsAndCaptions_data()
{
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("dataCaption");
    QTest::addColumn<QString>("timeCaption");
    QTest::addColumn<QString>("panelCaption");
    QTest::newRow("English") << 0 << "Limits"
                             << "Data left: 375.0 MB of 500.0 MB"
                             << "Time left: 09:30:00 of 10:00:00"
                             << "Monthly data allowance";
    QTest::newRow("Traditional Chinese") << 1 << "限額"
                                         << "剩餘流量：375.0 MB / 500.0 MB"
                                         << "剩餘時長：09:30:00 / 10:00:00"
                                         << "每月流量限額";
    QTest::newRow("Simplified Chinese") << 2 << "限额"
                                        << "剩余流量：375.0 MB / 500.0 MB"
                                        << "剩余时长：09:30:00 / 10:00:00"
                                        << "每月流量限额";
}

// The bars show what is left, with their captions, in the window's language, and follow a language change;
// the tray's lines say the same.
void tst_connectedState::limitBarsAndCaptions()
{
    QFETCH(int, langId);
    QFETCH(QString, tab);
    QFETCH(QString, dataCaption);
    QFETCH(QString, timeCaption);
    QFETCH(QString, panelCaption);
    m_settings.DataLimit = 500;
    m_settings.DataCounted = 1; // download only: the upload below does not count
    m_settings.TimeLimit = 10;
    TrafficMonitor monitor(sources());
    connectedState window(&monitor);
    m_elapsed = 1800000;
    m_in = 125000000;
    m_out = 90000000;
    monitor.tick();
    m_settings.LangID = langId;
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&window, &change);
    const auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("statTabs"));
    QCOMPARE(tabs->tabText(2), tab);
    QCOMPARE(text(window, "dataLeft"), dataCaption);
    QCOMPARE(text(window, "timeLeft"), timeCaption);
    QCOMPARE(text(window, "dataLimitLab"), panelCaption);
    QCOMPARE(window.findChild<QProgressBar*>(QStringLiteral("dataLimitBar"))->value(), 75);
    QCOMPARE(window.findChild<QProgressBar*>(QStringLiteral("timeLimitBar"))->value(), 95);
    QCOMPARE(monitor.limitLines(),
             (QStringList{QStringLiteral("■■■■■■■■□□ ") + dataCaption, QStringLiteral("■■■■■■■■■■ ") + timeCaption}));
}

// The panel's fields go into the record at once; a changed allowance starts its warnings afresh, and an
// allowance of 0 hides its bar.
void tst_connectedState::panelWritesTheRecord()
{
    m_settings.DataLimit = 2;
    m_settings.DataUnit = 1;
    m_settings.DataWarned = m_settings.DataReached = 20260801;
    m_settings.TimeWarned = 20260801;
    TrafficMonitor monitor(sources());
    connectedState window(&monitor);
    QSignalSpy saves(&window, &connectedState::settingsChanged);
    auto* panel = window.limitsPanel();
    QCOMPARE(panel->findChild<QSpinBox*>(QStringLiteral("dataLimit"))->value(), 2);
    QCOMPARE(panel->findChild<QSpinBox*>(QStringLiteral("warnPercent"))->value(), 80);
    panel->findChild<QCheckBox*>(QStringLiteral("hangUpAtLimit"))->setChecked(true);
    QCOMPARE(m_settings.HangUpAtLimit, 1);
    QCOMPARE(m_settings.DataReached, 20260801); // the allowance is the same
    panel->findChild<QSpinBox*>(QStringLiteral("dataLimit"))->setValue(0);
    QCOMPARE(m_settings.DataLimit, 0);
    QCOMPARE(m_settings.DataWarned, 0);
    QCOMPARE(m_settings.DataReached, 0);
    QCOMPARE(m_settings.TimeWarned, 20260801);
    QVERIFY(saves.size() >= 2);
    QVERIFY(window.findChild<QProgressBar*>(QStringLiteral("dataLimitBar"))->isHidden());
    QVERIFY(monitor.limitLines().isEmpty());
}

// The accounting is the monitor's alone: with no window built, its own timer ticks, the totals grow and are
// saved, and an allowance is warned of once.
void tst_connectedState::accountingRunsWithoutTheWindow()
{
    m_settings.DataLimit = 10; // MB
    m_in = 4000000;
    {
        TrafficMonitor monitor(sources());
        QSignalSpy figures(&monitor, &TrafficMonitor::figuresChanged);
        QSignalSpy warnings(&monitor, &TrafficMonitor::limitWarning);
        m_elapsed = 3000;
        QTRY_VERIFY_WITH_TIMEOUT(!figures.isEmpty(), TrafficMonitor::TickMs + 2000);
        QVERIFY(QApplication::allWidgets().isEmpty());
        QCOMPARE(figures.last()[0].value<TrafficFigures>().runDownBytes, qint64(4000000));
        QVERIFY(monitor.saveTotals());
        QCOMPARE(monitor.totals().running, (TrafficTriple{3, 4, 0}));
        QVERIFY(warnings.isEmpty());

        m_elapsed = 6000;
        m_in = 9000000;
        monitor.tick();
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0][0].toString(), QStringLiteral("80% of this month's data allowance is used; 1.0 MB left."));
        QCOMPARE(monitor.limitLines().size(), 1);
        m_elapsed = 9000;
        m_in = 11000000;
        monitor.tick();
        m_elapsed = 12000;
        m_in = 12000000;
        monitor.tick();
        QCOMPARE(warnings.size(), 2);
        QCOMPARE(warnings[1][0].toString(), QStringLiteral("This month's data allowance of 10.0 MB is used up."));
        QCOMPARE(m_settings.DataReached, 20260801);
    }
    TrafficTotals saved;
    QCOMPARE(saved.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(saved.running, (TrafficTriple{12, 12, 0}));
}

// A window opened late draws the speeds since the start, which the monitor keeps as far back as any curve
// reaches, and goes on with the next tick.
void tst_connectedState::curveShowsTheSamplesSinceStart()
{
    TrafficMonitor monitor(sources());
    for (int i = 1; i <= TrafficMonitor::KeptSamples + 10; ++i) {
        m_elapsed = 3000 * i;
        m_in += 3000 * i; // i kB/s in tick i
        monitor.tick();
    }
    QCOMPARE(int(monitor.samples().size()), TrafficMonitor::KeptSamples);
    QCOMPARE(monitor.samples().front().down, 11);
    QCOMPARE(monitor.samples().back().down, TrafficMonitor::KeptSamples + 10);

    connectedState window(&monitor);
    QCOMPARE(int(window.curve()->downPoints().size()), TrafficMonitor::KeptSamples);
    QCOMPARE(window.curve()->downPoints().first().x(), drawCurve::kAxisX + 1);
    m_elapsed += 3000;
    monitor.tick();
    QCOMPARE(int(window.curve()->downPoints().size()), TrafficMonitor::KeptSamples + 1);
    QCOMPARE(text(window, "lbInSpeed"), speedText(0));
}

QTEST_MAIN(tst_connectedState)
#include "tst_connectedState.moc"
