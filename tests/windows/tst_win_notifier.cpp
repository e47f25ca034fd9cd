// links: cardsuite_app
#include "DesktopNotifier.h"

#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

// Notifications on Windows are the balloons of the program's tray icon: none while the icon is hidden, and a
// click on the balloon opens the target of the newest notification, since each balloon replaces the one
// before.
class tst_win_notifier : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void noBalloonWithoutTheIcon();
    void clickOpensTheNewestTarget_data();
    void clickOpensTheNewestTarget();
    void parentsTrayIconIsUsed();
};

void tst_win_notifier::initTestCase()
{
    // The Windows platform plugin shows balloons; another one (minimal, offscreen) offers none to check.
    if (!QSystemTrayIcon::supportsMessages())
        QSKIP("this platform plugin shows no tray messages");
}

void tst_win_notifier::noBalloonWithoutTheIcon()
{
    QSystemTrayIcon tray;
    DesktopNotifier notifier(&tray, nullptr);
    QVERIFY(!notifier.isAvailable());
    QVERIFY(!notifier.notify(QStringLiteral("Usage limit"), QStringLiteral("text"), DesktopNotifier::Urgency::Normal));
    DesktopNotifier withoutTray(nullptr, nullptr);
    QVERIFY(!withoutTray.isAvailable());
}

void tst_win_notifier::clickOpensTheNewestTarget_data()
{
    QTest::addColumn<QStringList>("targets"); // one notification each, in order
    QTest::addColumn<QString>("opened");      // empty: no activation
    QTest::newRow("one message") << QStringList{"sms:1"} << "sms:1";
    QTest::newRow("the newest of several") << QStringList{"sms:1", "sms:2", "sms:"} << "sms:";
    QTest::newRow("a notice without a target after a message") << QStringList{"sms:1", ""} << QString();
}

void tst_win_notifier::clickOpensTheNewestTarget()
{
    QFETCH(QStringList, targets);
    QFETCH(QString, opened);
    QSystemTrayIcon tray;
    tray.show();
    DesktopNotifier notifier(&tray, nullptr);
    QVERIFY(notifier.isAvailable());
    QSignalSpy activated(&notifier, &DesktopNotifier::activated);
    for (const QString& target : targets)
        QVERIFY(notifier.notify(QStringLiteral("New message"), QStringLiteral("Hello"),
                                DesktopNotifier::Urgency::Normal, target));
    emit tray.messageClicked();
    QCOMPARE(activated.count(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(activated.first().first().toString(), opened);
    // The balloon has gone with the click: a second click event opens nothing more.
    emit tray.messageClicked();
    QCOMPARE(activated.count(), opened.isEmpty() ? 0 : 1);
}

// The main window makes its notifier with itself as the parent: the notifier finds the window's tray icon.
void tst_win_notifier::parentsTrayIconIsUsed()
{
    QObject window;
    auto* tray = new QSystemTrayIcon(&window);
    tray->show();
    auto* notifier = new DesktopNotifier(&window);
    QSignalSpy activated(notifier, &DesktopNotifier::activated);
    QVERIFY(notifier->notify(QStringLiteral("New message"), QStringLiteral("Hello"), DesktopNotifier::Urgency::Critical,
                             QStringLiteral("sms:7")));
    emit tray->messageClicked();
    QCOMPARE(activated.count(), 1);
}

QTEST_MAIN(tst_win_notifier)
#include "tst_win_notifier.moc"
