/*
 * Exercises the program's desktop notifications end to end: each case starts a mock notification
 * daemon as a child Python process on a private session bus, drives DesktopNotifier or the main
 * window, then reads the mock's call log over D-Bus and checks the Notify arguments. initTestCase
 * must run first, because the bus address has to be in the environment before the process opens
 * its session bus connection. init gives each case a fresh working folder and clears recorded
 * message boxes. The mock is started per case and stopped in cleanup, so each case sees only its
 * own calls. Signals the daemon would send are injected through the mock's EmitSignal method.
 */
#include "AppSettings.h"
#include "CardPresence.h"
#include "CardThread.h"
#include "ConnectionFlag.h"
#include "DesktopNotifier.h"
#include "FakeCard.h"
#include "MessageBox.h"
#include "PhoneBookStore.h"
#include "PrivateBus.h"
#include "ProxyModel.h"
#include "StandardTableModel.h"
#include "TestProcess.h"
#include "TrafficMonitor.h"
#include "d_mainWindow.h"
#include "d_setINI.h"
#include "smsManage.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// One call the mock notification service logged: the method and its arguments.
struct LoggedCall {
    // Name of the bus method the mock received; notifyCalls keeps only entries where this is
    // Notify.
    QString method;
    // Arguments in call order, each unwrapped from its D-Bus variant, so for Notify index 3 is the
    // summary, 4 the body and 6 the hints map.
    QVariantList args;
};

// The desktop notifications, sent to python-dbusmock's notification daemon on a session bus of the test's
// own, and read back from the mock's call log.
class tst_notifications : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void notifySendsWhatItSays_data();
    void notifySendsWhatItSays();
    void defaultActionComesBackForItsOwnNotification();
    void withoutTheServiceNothingIsSent();
    void newMessageNamesTheSenderAndOpensTheMessage();
    void limitWarningAndDroppedLinkAreNotified();

private:
    // True only once the notification name is registered on the bus; an empty string leaves the
    // template's own capabilities.
    bool startMock(const QString& capabilities = {});
    void stopMock();
    // Returns an empty list when GetCalls fails, for instance when no mock is running.
    QList<LoggedCall> notifyCalls();
    void emitMockSignal(const QString& name, const QString& signature, const QVariantList& args);

    // Private dbus-daemon whose address becomes the session bus of the whole test process.
    PrivateBus m_bus;
    // One process object reused across cases: startMock starts it and stopMock ends it.
    QProcess m_mock;
    // Recreated in init, so each case works in an empty folder and the previous one is removed
    // with the old pointer.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// Interface of the mock's control methods, GetCalls and EmitSignal, exported on the same object
// path as the service.
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
// Debian's interpreter: a python3 earlier on PATH may not see Debian's modules.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Synchronous question to the bus daemon; a failed reply yields false. Used to watch the mock's
// name appear and disappear.
bool serviceOnBus()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value();
}

// A card command behind every earlier one has reported: so have they.
void flushCardThread(QObject* context)
{
    // A second round covers commands queued while the first was waited for, so no card work
    // started earlier is still pending on return.
    for (int round = 0; round < 2; ++round) {
        bool flushed = false;
        CardThread::instance().run(
            context, [] { return 0; }, [&flushed](int) { flushed = true; });
        // QTRY_VERIFY spins the event loop until the result callback has set flushed, failing
        // after its default timeout.
        QTRY_VERIFY(flushed);
    }
}

} // namespace

void tst_notifications::initTestCase()
{
    // Uses the same interpreter the mock will run under; a hang past 10 s, a crash or a nonzero
    // exit skips every case instead of failing them.
    QProcess probe;
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("python3-dbusmock is not installed (Debian package python3-dbusmock): no notification service to test "
              "against");
    // A session bus of the test's own, set before anything in the process opens the session bus.
    QVERIFY2(m_bus.start(), "dbus-daemon did not start or printed no address");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    // Opening the connection here stops the run early if the private bus is unusable.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void tst_notifications::cleanupTestCase()
{
    // The mock is ended while the bus still runs, so stopMock can watch its name go.
    stopMock();
    m_bus.stop();
}

void tst_notifications::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Relative names such as AppSetting.ini and the phone book database resolve in this fresh
    // folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // MessageBox records the boxes it answers; clearing it lets a case assert that a notification
    // was shown instead of a box.
    MessageBox::answeredBoxes().clear();
}

void tst_notifications::cleanup()
{
    stopMock();
    // The connection flag is shared process state; one case sets it and checkLink reads it, so
    // each case starts without a link.
    connectionFlag() = false;
}

bool tst_notifications::startMock(const QString& capabilities)
{
    QStringList args{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                     QStringLiteral("notification_daemon")};
    // For example "body actions" becomes a parameter dict, so the mock advertises just those
    // capabilities; the data rows treat the template's defaults as a markup-reading server.
    if (!capabilities.isEmpty())
        args << QStringLiteral("-p") << QStringLiteral("{\"capabilities\": \"%1\"}").arg(capabilities);
    m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_mock.start(kPython, args);
    // waitForStarted only means the interpreter launched, not that the name is taken, hence the
    // polling loop.
    if (!m_mock.waitForStarted(5000))
        return false;
    // Bounded: the mock takes its name on the bus within a second or two.
    for (int waited = 0; waited < 10000 && !serviceOnBus(); waited += 50)
        QTest::qWait(50);
    // Checked again so a timed-out wait returns false instead of letting the case go on without a
    // service.
    return serviceOnBus();
}

void tst_notifications::stopMock()
{
    // Nothing to do when this case started no mock, so cleanup can call it unconditionally.
    if (m_mock.state() == QProcess::NotRunning)
        return;
    endProcess(m_mock);
    // Waits up to 5 s for the name to be released; otherwise the next startMock could see the old
    // owner and return at once.
    for (int waited = 0; waited < 5000 && serviceOnBus(); waited += 50)
        QTest::qWait(50);
}

// GetCalls answers a(tsav): when, which method, its arguments.
QList<LoggedCall> tst_notifications::notifyCalls()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kMock, QStringLiteral("GetCalls"));
    // Blocks for at most 5 s; an error reply, such as no service, yields an empty list.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    QList<LoggedCall> calls;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return calls;
    // The array of structures arrives as a QDBusArgument and is walked by hand.
    const QDBusArgument log = reply.arguments().first().value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
        LoggedCall logged;
        // The timestamp is read only to step past it.
        quint64 when = 0;
        log.beginStructure();
        log >> when >> logged.method;
        log.beginArray();
        while (!log.atEnd()) {
            QDBusVariant value;
            log >> value;
            logged.args.append(value.variant());
        }
        log.endArray();
        log.endStructure();
        // Every other logged method is dropped, so counts compare Notify calls only.
        if (logged.method == QLatin1String("Notify"))
            calls.append(logged);
    }
    log.endArray();
    return calls;
}

void tst_notifications::emitMockSignal(const QString& name, const QString& signature, const QVariantList& args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kMock, QStringLiteral("EmitSignal"));
    // EmitSignal takes interface, signal name, a D-Bus signature and the arguments; the signature,
    // such as "us", types them and must match them.
    call << kService << name << signature << args;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    // A mismatched signature or argument fails the calling case with the mock's error text.
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout). A server that reads
// markup in the body gets the text escaped; one that does not gets it as it is.
void tst_notifications::notifySendsWhatItSays_data()
{
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("actions");
    const QString summary = QStringLiteral("Usage limit");
    // Empty capabilities: "1 < 2 & <b>" must arrive as "1 &lt; 2 &amp; &lt;b&gt;", with no actions
    // because there is no target.
    QTest::newRow("markup server: the text is escaped, no target no action")
        << QString() << QString() << QStringLiteral("1 &lt; 2 &amp; &lt;b&gt;") << QStringList();
    // The target "sms:3" makes the notifier add the "default" action, labelled with the summary.
    QTest::newRow("plain server: the text as it is, a target gives the default action")
        << QStringLiteral("body actions") << QStringLiteral("sms:3") << QStringLiteral("1 < 2 & <b>")
        << QStringList{QStringLiteral("default"), summary};
}

void tst_notifications::notifySendsWhatItSays()
{
    QFETCH(QString, capabilities);
    QFETCH(QString, target);
    QFETCH(QString, body);
    QFETCH(QStringList, actions);
    QVERIFY(startMock(capabilities));
    DesktopNotifier notifier;
    // Available only while the service is on the bus, the opposite of
    // withoutTheServiceNothingIsSent.
    QVERIFY(notifier.isAvailable());
    QVERIFY(notifier.notify(QStringLiteral("Usage limit"), QStringLiteral("1 < 2 & <b>"),
                            DesktopNotifier::Urgency::Critical, target));
    QList<LoggedCall> calls;
    // Assigning inside the retried condition keeps the list that finally passed for the checks
    // below.
    QTRY_VERIFY_WITH_TIMEOUT(!(calls = notifyCalls()).isEmpty(), 5000);
    QCOMPARE(calls.size(), 1);
    const QVariantList& args = calls.first().args;
    // Eight arguments as in Notify's signature; index 2, the icon, is not checked.
    QCOMPARE(args.size(), 8);
    QCOMPARE(args[0].toString(), QStringLiteral("LinkDesk"));
    // replaces_id 0 asks for a new notification rather than replacing one.
    QCOMPARE(args[1].toUInt(), 0u);
    QCOMPARE(args[3].toString(), QStringLiteral("Usage limit"));
    QCOMPARE(args[4].toString(), body);
    QCOMPARE(args[5].toStringList(), actions);
    const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
    // Urgency::Critical must appear as 2 in the urgency hint, the specification's value for
    // critical.
    QCOMPARE(hints.value(QStringLiteral("urgency")).toUInt(), 2u);
    // An expire_timeout of -1 leaves the display time to the server.
    QCOMPARE(args[7].toInt(), -1);
}

// ActionInvoked goes to every client of the bus: only a notification of this program's, with a target, is
// answered, and only its default action.
void tst_notifications::defaultActionComesBackForItsOwnNotification()
{
    QVERIFY(startMock());
    DesktopNotifier notifier;
    QSignalSpy activated(&notifier, &DesktopNotifier::activated);
    QVERIFY(notifier.notify(QStringLiteral("New message from Anna"), QStringLiteral("hello"),
                            DesktopNotifier::Urgency::Normal, QStringLiteral("sms:42")));
    QTRY_COMPARE_WITH_TIMEOUT(notifyCalls().size(), 1, 5000);
    // The mock numbers its notifications from 1; its answer reaches the notifier through the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(notifier.isOpen(1), 5000);
    // Id 7 was never issued in this case, so this action must be ignored.
    emitMockSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {uint(7), QStringLiteral("default")});
    // Right id but not the default action: ignored as well.
    emitMockSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {uint(1), QStringLiteral("other")});
    // Only this one may emit activated, carrying the notification's target.
    emitMockSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {uint(1), QStringLiteral("default")});
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 5000);
    QCOMPARE(activated.first().first().toString(), QStringLiteral("sms:42"));
    // Closed, it is forgotten: a late action for its id is not this program's any more.
    emitMockSignal(QStringLiteral("NotificationClosed"), QStringLiteral("uu"), {uint(1), uint(2)});
    emitMockSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {uint(1), QStringLiteral("default")});
    // A negative check: the fixed wait gives a wrongly delivered signal time to arrive before the
    // count is compared.
    QTest::qWait(200);
    QCOMPARE(activated.size(), 1);
}

void tst_notifications::withoutTheServiceNothingIsSent()
{
    // Holds because the previous case's cleanup stopped its mock and waited for the name to go.
    QVERIFY(!serviceOnBus());
    DesktopNotifier notifier;
    QVERIFY(!notifier.isAvailable());
    // notify returns false when nothing owns the notification name.
    QVERIFY(!notifier.notify(QStringLiteral("Usage limit"), QStringLiteral("text"), DesktopNotifier::Urgency::Normal));
}

// A first start's settings, in English, and the default profile, in the test's folder.
static bool writeEnglishSettings()
{
    // A relative name, so the file lands in the case's folder set by init.
    d_setINI store(QStringLiteral("AppSetting.ini"));
    store.writeDefaults(QDate::currentDate());
    // Overrides the default language so notification texts can be compared with the English
    // strings below.
    store.writeValue(QStringLiteral("General"), QStringLiteral("LangID"), QStringLiteral("0"));
    // A failed write returns false before the profile is written.
    if (!store.sync())
        return false;
    writeDefaultProfile(QStringLiteral("Profile.ini"));
    return true;
}

// A new message is notified instead of the box, with the phone book's name and the first words of the text;
// its default action opens the message window on it.
void tst_notifications::newMessageNamesTheSenderAndOpensTheMessage()
{
    QVERIFY(startMock());
    QVERIFY(writeEnglishSettings());
    {
        // Scoped so the store is destroyed, with the contact written, before the window starts.
        PhoneBookStore book(QDir::current().absoluteFilePath(QStringLiteral("Derudiz.db3")));
        QVERIFY(book.open());
        QVERIFY(
            book.addContact({0, QStringLiteral("Anna Berg"), QStringLiteral("+8613800138000"), {}, {}, {}, {}}, {}));
    }
    FakeCard card;
    d_mainWindow window;
    window.show();
    // Waits until the window knows whether a card is present, then flushes its startup card
    // commands so the only Notify comes from the new message.
    QTRY_VERIFY(window.cardPresence()->isKnown());
    flushCardThread(&window);
    const QString text = QStringLiteral("The train is late again, so we meet at the north entrance of the station "
                                        "at half past seven instead");
    card.receive(QStringLiteral("13800138000"), text);
    // Reads the queued message through the card thread; the flush below lets that read report
    // back.
    window.checkNewSms();
    flushCardThread(&window);
    QList<LoggedCall> calls;
    QTRY_VERIFY_WITH_TIMEOUT(!(calls = notifyCalls()).isEmpty(), 5000);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().args[3].toString(), QStringLiteral("New message from Anna Berg"));
    // The body is cut after "at half" and ends with an ellipsis, so longer texts never reach the
    // notification in full.
    QCOMPARE(calls.first().args[4].toString(),
             QStringLiteral("The train is late again, so we meet at the north entrance of the station at half…"));
    QVERIFY(MessageBox::answeredBoxes().isEmpty());

    // Id 1 because the mock numbers from 1 and this was the case's first Notify.
    emitMockSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {uint(1), QStringLiteral("default")});
    // The default action switches the main window to page 2, where the message window is shown.
    QTRY_COMPARE_WITH_TIMEOUT(window.pageIndex(), 2, 5000);
    smsManage* messages = window.messageWindow();
    QVERIFY(messages->isVisible());
    const QModelIndex current = messages->findChild<QTableView*>(QStringLiteral("table"))->currentIndex();
    QVERIFY(current.isValid());
    // The table's current index goes through the filter proxy to a source row, whose column 2 must
    // hold the received text.
    const int row = messages->filterModel()->mapToSource(current).row();
    QCOMPARE(messages->localModel()->text(row, 2), text);
}

void tst_notifications::limitWarningAndDroppedLinkAreNotified()
{
    QVERIFY(startMock());
    QVERIFY(writeEnglishSettings());
    FakeCard card;
    d_mainWindow window;
    // Emits the traffic monitor's signal directly, as if the limit had been reached.
    emit window.trafficMonitor()->limitWarning(QStringLiteral("80% of this month's data allowance is used."));
    card.linkUp = false;
    connectionFlag() = true;
    // The card reports no link while the flag says connected; checkLink treats that as a dropped
    // link and clears the flag.
    window.checkLink();
    QTRY_VERIFY_WITH_TIMEOUT(!connectionFlag().load(), 5000);
    QList<LoggedCall> calls;
    // Two notifications in emission order: the limit warning first, then the dropped link.
    QTRY_COMPARE_WITH_TIMEOUT((calls = notifyCalls()).size(), 2, 5000);
    QCOMPARE(calls[0].args[3].toString(), QStringLiteral("Usage limit"));
    QCOMPARE(calls[0].args[4].toString(), QStringLiteral("80% of this month's data allowance is used."));
    QCOMPARE(calls[1].args[3].toString(), QStringLiteral("Connection dropped"));
    QCOMPARE(calls[1].args[4].toString(), QStringLiteral("The data connection ended without a hang-up."));
    // The dropped link is sent with critical urgency.
    QCOMPARE(qdbus_cast<QVariantMap>(calls[1].args[6]).value(QStringLiteral("urgency")).toUInt(), 2u);
    QVERIFY(MessageBox::answeredBoxes().isEmpty());
}

QTEST_MAIN(tst_notifications)
#include "tst_notifications.moc"
