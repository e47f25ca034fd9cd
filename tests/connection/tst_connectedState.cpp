#include "AppSettings.h"
#include "connectedState.h"
#include "drawCurve.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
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
    TrafficSources sources()
    {
        return {[this] { return m_elapsed; }, [this] { return m_now; }, [this] { return m_in; },
                [this] { return m_out; }};
    }
};

void tst_connectedState::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_settings.LangID = 0;
    setAppSettings(&m_settings);
    m_elapsed = 0;
    m_now = QDateTime(QDate(2026, 8, 31), QTime(23, 59, 0));
    m_in = m_out = 0;
}

void tst_connectedState::cleanup()
{
    setAppSettings(nullptr);
}

void tst_connectedState::firstTickShowsTrafficAndSpeed()
{
    connectedState window(sources(), nullptr);
    QCOMPARE(text(window, "lbAllTime"), QStringLiteral("00:00:00"));
    m_elapsed = 3000;
    m_in = 3000000;
    m_out = 150000;
    window.tick();
    QCOMPARE(text(window, "lbInTaitel"), QStringLiteral("3.00Mb"));
    QCOMPARE(text(window, "lbInSpeed"), QStringLiteral("1000.00kb/s"));
    QCOMPARE(text(window, "lbOutTaitel"), QStringLiteral("0.15Mb"));
    QCOMPARE(text(window, "lbOutSpeed"), QStringLiteral("50.00kb/s"));
    QCOMPARE(text(window, "lbAllTime"), QStringLiteral("00:00:03"));
    QCOMPARE(window.curve()->downPoints().size(), 1);
}

void tst_connectedState::quietLinkShowsZeroSpeed()
{
    connectedState window(sources(), nullptr);
    m_elapsed = 3000;
    m_in = 3000000;
    window.tick();
    m_elapsed = 6000;
    window.tick();
    QCOMPARE(text(window, "lbInSpeed"), QStringLiteral("0.00kb/s"));
    QCOMPARE(text(window, "lbInTaitel"), QStringLiteral("3.00Mb"));
}

void tst_connectedState::captionsFollowTheLanguage()
{
    {
        connectedState window(sources(), nullptr);
        QCOMPARE(text(window, "down"), QStringLiteral("Down"));
        QCOMPARE(text(window, "time"), QStringLiteral("Connect time"));
        QCOMPARE(window.findChild<QRadioButton*>("rbMouth")->text(), QStringLiteral("Month"));
    }
    m_settings.LangID = 2;
    connectedState window(sources(), nullptr);
    QCOMPARE(text(window, "speedTitle"), QStringLiteral("速率"));
    QCOMPARE(text(window, "up"), QStringLiteral("上传"));
    QCOMPARE(window.findChild<QRadioButton*>("rbday")->text(), QStringLiteral("本日"));
}

void tst_connectedState::totalsAreSavedAtExitAndShownPerView()
{
    {
        connectedState window(sources(), nullptr);
        m_elapsed = 60000;
        m_in = 5000000;
        m_out = 1000000;
        window.tick(); // 23:59:00 on 31 August
        m_now = m_now.addSecs(120);
        m_elapsed = 180000;
        m_in = 12000000;
        window.tick(); // 00:01:00 on 1 September
    }
    TrafficTotals saved;
    QCOMPARE(saved.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(saved.running, (TrafficTriple{180, 12, 1}));
    QCOMPARE(saved.months.value(8), (TrafficTriple{60, 5, 1}));
    QCOMPARE(saved.months.value(9), (TrafficTriple{120, 7, 0}));
    QCOMPARE(saved.years.value(2026), (TrafficTriple{180, 12, 1}));

    // A second run adds to what the first one saved; the views show the stored totals.
    m_elapsed = 0;
    m_in = m_out = 0;
    connectedState window(sources(), nullptr);
    QCOMPARE(text(window, "lbTetailTime"), QStringLiteral("00:03:00"));
    QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("12Mb"));
    window.findChild<QRadioButton*>("rbMouth")->click();
    QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("7Mb"));
    window.findChild<QRadioButton*>("rbYear")->click();
    QCOMPARE(text(window, "lbTetailTime"), QStringLiteral("00:03:00"));
    m_now = QDateTime(QDate(2027, 2, 1), QTime(12, 0));
    window.findChild<QRadioButton*>("rbMouth")->click(); // no February entry: nothing changes
    QCOMPARE(text(window, "lbTetailTime"), QStringLiteral("00:03:00"));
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
        connectedState window(sources(), nullptr);
        QCOMPARE(text(window, "lbInTaitelFlow"), QStringLiteral("4Mb"));
    }
    QFile aside("timeFlow.dat.damaged");
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), damaged);
    TrafficTotals saved;
    QCOMPARE(saved.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(saved.running, (TrafficTriple{100, 4, 2}));
}

QTEST_MAIN(tst_connectedState)
#include "tst_connectedState.moc"
