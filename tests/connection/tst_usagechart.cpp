#include "AppSettings.h"
#include "TrafficMonitor.h"
#include "UsageChart.h"
#include "UsageView.h"
#include "connectedState.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The usage history of the statistics window, driven as a user drives it: the tab, the choosers, the bars
// drawn and the totals shown, in each interface language.
class tst_usagechart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void choosingAMonthShowsItsDays();
    void choosingAYearShowsItsMonths();
    void todayIncludesWhatIsStillCounting();
    void captions_data();
    void captions();
    void languageChangeWhileOpen();
    void axisFollowsTheByteUnits_data();
    void axisFollowsTheByteUnits();

private:
    // The statistics window over a timeFlow.dat holding `totals`, its usage page shown by a click on its tab. Its
    // traffic monitor is m_monitor.
    std::unique_ptr<connectedState> openUsage(const TrafficTotals& totals);
    template <typename T> T* child(QWidget* root, const char* name)
    {
        T* w = root->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QString text(QWidget* root, const char* name) { return child<QLabel>(root, name)->text(); }
    // Moves the combo box to the entry that reads `entry`, as the arrow keys do.
    bool choose(QComboBox* combo, const QString& entry);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TrafficMonitor> m_monitor;
    AppSettings m_settings;
    QDateTime m_now;
    int m_in = 0;
    TrafficSources sources()
    {
        return {[] { return qint64(0); }, [this] { return m_now; }, [this] { return m_in; }, [] { return 0; },
                [] { return true; }};
    }
};

namespace {

// Traffic on both sides of the turn of a month and of a year, in whole megabytes as the file counts.
TrafficTotals history()
{
    TrafficTotals totals;
    totals.add(QDate(2025, 12, 31), {60, 40, 4});
    totals.add(QDate(2026, 1, 1), {60, 10, 1});
    totals.add(QDate(2026, 7, 1), {60, 3, 1});
    totals.add(QDate(2026, 7, 31), {60, 12, 2});
    totals.add(QDate(2026, 8, 1), {60, 5, 0});
    return totals;
}

QColor pixelAt(const QImage& image, const QPoint& point)
{
    return image.pixelColor(point);
}

} // namespace

void tst_usagechart::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_settings.LangID = LangEnglish;
    setAppSettings(&m_settings);
    m_now = QDateTime(QDate(2026, 8, 20), QTime(12, 0));
    m_in = 0;
}

void tst_usagechart::cleanup()
{
    m_monitor.reset();
    setAppSettings(nullptr);
}

std::unique_ptr<connectedState> tst_usagechart::openUsage(const TrafficTotals& totals)
{
    TrafficTotals toSave = totals;
    QString error;
    if (!toSave.save(QStringLiteral("timeFlow.dat"), &error))
        qFatal("%s", qPrintable(error));
    m_monitor = std::make_unique<TrafficMonitor>(sources());
    auto window = std::make_unique<connectedState>(m_monitor.get());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the statistics window was not shown");
    QTabBar* tabs = child<QTabWidget>(window.get(), "statTabs")->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    return window;
}

bool tst_usagechart::choose(QComboBox* combo, const QString& entry)
{
    const int index = combo->findText(entry);
    if (index < 0)
        return false;
    // With the keyboard, on the closed box: the popup list of the offscreen platform takes no clicks.
    combo->setFocus();
    while (combo->currentIndex() != index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, before < index ? Qt::Key_Down : Qt::Key_Up);
        if (combo->currentIndex() == before)
            return false;
    }
    return true;
}

// July 2026: its first and last day drawn, nothing of August 1st; the month's totals beneath.
void tst_usagechart::choosingAMonthShowsItsDays()
{
    const auto window = openUsage(history());
    UsageView* view = window->usageView();
    QVERIFY(view->isVisible());
    QCOMPARE(view->chosenYear(), 2026);
    QCOMPARE(view->chosenMonth(), 8); // the month of today, at first
    QVERIFY(choose(child<QComboBox>(view, "usageMonth"), QStringLiteral("July")));

    UsageChart* chart = view->chart();
    QCOMPARE(chart->bars().size(), 31);
    QCOMPARE(chart->bars().value(0), (UsageBar{3000000, 1000000}));
    QCOMPARE(chart->bars().value(30), (UsageBar{12000000, 2000000}));
    QCOMPARE(text(view, "usageDownTotal"), QStringLiteral("15.0 MB"));
    QCOMPARE(text(view, "usageUpTotal"), QStringLiteral("3.0 MB"));
    QCOMPARE(text(view, "usageTotal"), QStringLiteral("18.0 MB"));

    // What is drawn: red under yellow where there was traffic, neither where there was none.
    const QImage image = chart->grab().toImage();
    for (const int day : {0, 30}) {
        QVERIFY(!chart->downRect(day).isEmpty());
        QCOMPARE(chart->upRect(day).bottom(), chart->downRect(day).top() - 1);
        QCOMPARE(pixelAt(image, chart->downRect(day).center()), UsageChart::DownColour);
        QCOMPARE(pixelAt(image, chart->upRect(day).center()), UsageChart::UpColour);
    }
    QVERIFY(chart->downRect(15).isEmpty() && chart->upRect(15).isEmpty());
    const QPoint quietFoot(chart->downRect(0).center().x() +
                               (chart->downRect(30).center().x() - chart->downRect(0).center().x()) / 2,
                           chart->downRect(0).bottom() - 1);
    QVERIFY(pixelAt(image, quietFoot) != UsageChart::DownColour);
    QVERIFY(pixelAt(image, quietFoot) != UsageChart::UpColour);
    // The taller bar stands higher: 14 MB against 4 MB.
    QVERIFY(chart->upRect(30).top() < chart->upRect(0).top());
}

// The months of 2025 and of 2026: December's last day and January's first each go to their own year.
void tst_usagechart::choosingAYearShowsItsMonths()
{
    const auto window = openUsage(history());
    UsageView* view = window->usageView();
    auto* month = child<QComboBox>(view, "usageMonth");
    QVERIFY(choose(child<QComboBox>(view, "usageMode"), QStringLiteral("Months of a year")));
    QVERIFY(!month->isVisible());
    QCOMPARE(view->chosenMonth(), 0);
    UsageChart* chart = view->chart();
    QCOMPARE(chart->bars().size(), 12);
    QCOMPARE(chart->bars().value(0), (UsageBar{10000000, 1000000}));
    QCOMPARE(chart->bars().value(6), (UsageBar{15000000, 3000000}));
    QCOMPARE(chart->bars().value(7), (UsageBar{5000000, 0}));
    QCOMPARE(chart->bars().value(11), UsageBar{});
    QCOMPARE(text(view, "usageDownTotal"), QStringLiteral("30.0 MB"));

    auto* year = child<QComboBox>(view, "usageYear");
    QCOMPARE(year->count(), 2);
    QVERIFY(choose(year, QStringLiteral("2025")));
    QCOMPARE(chart->bars().value(11), (UsageBar{40000000, 4000000}));
    QCOMPARE(chart->bars().value(0), UsageBar{});
    QCOMPARE(text(view, "usageTotal"), QStringLiteral("44.0 MB"));
    QVERIFY(!chart->downRect(11).isEmpty());

    // Back to the days of a month: the month chosen before is still chosen, now in 2025.
    QVERIFY(choose(child<QComboBox>(view, "usageMode"), QStringLiteral("Days of a month")));
    QVERIFY(month->isVisible());
    QCOMPARE(view->chosenMonth(), 8);
    QCOMPARE(view->chosenYear(), 2025);
    QCOMPARE(text(view, "usageTotal"), QStringLiteral("0 kB"));
}

// Less than a megabyte gained today is not in the file yet, but the bar of today and the totals hold it,
// as the day figure beside the chart does.
void tst_usagechart::todayIncludesWhatIsStillCounting()
{
    const auto window = openUsage(history());
    UsageView* view = window->usageView();
    m_in = 700000;
    m_monitor->tick();
    QCOMPARE(view->chart()->bars().value(19), (UsageBar{700000, 0}));
    QCOMPARE(text(view, "usageDownTotal"), QStringLiteral("5.7 MB"));
    QVERIFY(!view->chart()->downRect(19).isEmpty());
}

void tst_usagechart::captions_data()
{
    QTest::addColumn<int>("langId");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QString>("august");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("down");
    QTest::newRow("English") << LangEnglish << QStringList{"Speed curve", "Usage history"}
                             << QStringList{"Days of a month", "Months of a year"} << QStringLiteral("August")
                             << QStringLiteral("Total") << QStringLiteral("Download");
    QTest::newRow("Traditional Chinese") << LangTraditional << QStringList{"速率曲線", "流量歷史"}
                                         << QStringList{"按日統計", "按月統計"} << QStringLiteral("8月")
                                         << QStringLiteral("合計") << QStringLiteral("下載");
    QTest::newRow("Simplified Chinese") << LangSimplified << QStringList{"速率曲线", "流量历史"}
                                        << QStringList{"按日统计", "按月统计"} << QStringLiteral("8月")
                                        << QStringLiteral("合计") << QStringLiteral("下载");
}

void tst_usagechart::captions()
{
    QFETCH(int, langId);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, modes);
    QFETCH(QString, august);
    QFETCH(QString, total);
    QFETCH(QString, down);
    m_settings.LangID = langId;
    const auto window = openUsage(history());
    auto* tabWidget = child<QTabWidget>(window.get(), "statTabs");
    QCOMPARE((QStringList{tabWidget->tabText(0), tabWidget->tabText(1)}), tabs);
    auto* mode = child<QComboBox>(window.get(), "usageMode");
    QCOMPARE((QStringList{mode->itemText(0), mode->itemText(1)}), modes);
    QCOMPARE(child<QComboBox>(window.get(), "usageMonth")->currentText(), august);
    QCOMPARE(text(window.get(), "usageTotalLab"), total);
    QCOMPARE(text(window.get(), "usageDownTotalLab"), down);
}

// The language changed in the settings while the window stands: every caption of the page follows.
void tst_usagechart::languageChangeWhileOpen()
{
    const auto window = openUsage(history());
    m_settings.LangID = LangSimplified;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &change);
    auto* tabWidget = child<QTabWidget>(window.get(), "statTabs");
    QCOMPARE(tabWidget->tabText(1), QStringLiteral("流量历史"));
    QCOMPARE(child<QComboBox>(window.get(), "usageMode")->currentText(), QStringLiteral("按日统计"));
    QCOMPARE(child<QComboBox>(window.get(), "usageMonth")->itemText(0), QStringLiteral("1月"));
    QCOMPARE(text(window.get(), "usageUpTotalLab"), QStringLiteral("上传"));
    QCOMPARE(window->usageView()->chosenMonth(), 8);
}

// The axis counts in the unit the program shows the largest bar in, up to a round value at or above it.
void tst_usagechart::axisFollowsTheByteUnits_data()
{
    QTest::addColumn<qint64>("largest");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("top");
    QTest::newRow("nothing: five megabytes of grid") << qint64(0) << QStringLiteral("MB") << 5.0;
    QTest::newRow("850 kB") << qint64(850000) << QStringLiteral("kB") << 1000.0;
    QTest::newRow("just under where kB turns to MB") << qint64(999400) << QStringLiteral("kB") << 1000.0;
    QTest::newRow("3.2 MB") << qint64(3200000) << QStringLiteral("MB") << 4.0;
    QTest::newRow("exactly 40 MB") << qint64(40000000) << QStringLiteral("MB") << 40.0;
    QTest::newRow("12 GB") << qint64(12000000000) << QStringLiteral("GB") << 15.0;
}

void tst_usagechart::axisFollowsTheByteUnits()
{
    QFETCH(qint64, largest);
    QFETCH(QString, unit);
    QFETCH(double, top);
    UsageChart chart;
    chart.resize(400, 300);
    // A second bar of one byte: any traffic at all shows.
    chart.setBars(largest > 0 ? QList<UsageBar>{{largest / 4, largest - largest / 4}, {1, 0}} : QList<UsageBar>{{}},
                  {});
    QCOMPARE(QLatin1String(chart.axisUnit().name), unit);
    QCOMPARE(chart.axisTop(), top);
    if (largest > 0) {
        const QRect plotTop = chart.upRect(0);
        QVERIFY(plotTop.top() >= 30); // the bar stays below the unit and the legend
        QVERIFY(chart.downRect(1).height() >= 1);
    }
}

QTEST_MAIN(tst_usagechart)
#include "tst_usagechart.moc"
