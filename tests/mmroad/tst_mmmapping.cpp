/*
 * Checks the pure mapping functions in mmmap, plus NetworkManagerLink::settingsOf and
 * resultOfReason, by giving them raw integers, strings and profiles and comparing what they
 * return. Each data-driven pair works the same way: X_data declares columns and rows, and X reads
 * them with QFETCH in the same order and makes one call per row. The slots share no state, so they
 * can run in any order. The connection tests build a ConnectionProfile and inspect the nested map
 * of sections that settingsOf returns.
 */
#include "MmMapping.h"
#include "NetworkManagerLink.h"
#include "devcommand.h"

#include <QTest>

// ModemManager's and NetworkManager's D-Bus values read into the card object's, without a bus: each table
// holds the values ModemManager 1.20 documents and what the windows must show for them.
class tst_mmmapping : public QObject
{
    Q_OBJECT
private slots:
    void simState_data();
    void simState();
    void pinRequestAndAttempts();
    void registrationAndTechnology_data();
    void registrationAndTechnology();
    void messageStates_data();
    void messageStates();
    void reportsAndTimes();
    void ussdAndSignal();
    void arrivals_data();
    void arrivals();
    void errors_data();
    void errors();
    void connectionSettings_data();
    void connectionSettings();
    void activationFailures();
};

void tst_mmmapping::simState_data()
{
    QTest::addColumn<uint>("lock");
    QTest::addColumn<int>("modemState");
    QTest::addColumn<uint>("failedReason");
    QTest::addColumn<bool>("hasSim");
    QTest::addColumn<CardSimState>("expected");
    QTest::newRow("unlocked, registered") << 1u << 8 << 0u << true << CardSimState::Ready;
    QTest::newRow("PIN asked") << 2u << 2 << 0u << true << CardSimState::Pin;
    QTest::newRow("PUK asked") << 4u << 2 << 0u << true << CardSimState::Puk;
    // Only lock 2 and lock 4 lead to Pin and Puk here. Lock 3 gives Other, even with the same
    // modemState 8 as the Ready row.
    QTest::newRow("PIN2 is no SIM PIN") << 3u << 8 << 0u << true << CardSimState::Other;
    // hasSim false decides on its own. This row and the next both give Absent, although the next
    // has lock 1, the same lock as the Ready row.
    QTest::newRow("failed: SIM missing") << 0u << -1 << 2u << false << CardSimState::Absent;
    QTest::newRow("no lock but no SIM object") << 1u << 3 << 0u << false << CardSimState::Absent;
    // With lock 0, modemState decides: 2 here still gives Pin, while 1 in the next row gives
    // Other.
    QTest::newRow("locked before the lock is known") << 0u << 2 << 0u << true << CardSimState::Pin;
    QTest::newRow("still starting") << 0u << 1 << 0u << true << CardSimState::Other;
}

void tst_mmmapping::simState()
{
    QFETCH(uint, lock);
    QFETCH(int, modemState);
    QFETCH(uint, failedReason);
    QFETCH(bool, hasSim);
    QFETCH(CardSimState, expected);
    QCOMPARE(mmmap::simState(lock, modemState, failedReason, hasSim), expected);
}

void tst_mmmapping::pinRequestAndAttempts()
{
    // The first argument wins over the second: 2 gives On even with 0, and 4 gives PukRequired
    // even with 1. Only with 1 does the second decide, where 1 gives On and 0 or 2 give Off.
    QCOMPARE(mmmap::pinRequest(1, 0), PinRequest::Off);
    QCOMPARE(mmmap::pinRequest(1, 1), PinRequest::On);
    QCOMPARE(mmmap::pinRequest(1, 2), PinRequest::Off); // fixed dialling is not the PIN
    QCOMPARE(mmmap::pinRequest(2, 0), PinRequest::On);  // asking for it: on, whatever the list says
    QCOMPARE(mmmap::pinRequest(4, 1), PinRequest::PukRequired);

    // The pair keyed 2 gives pin and the pair keyed 4 gives puk, while keys 3 and 5 are ignored.
    // So {2,2},{4,10} yields pin 2 and puk 10.
    const PinAttempts both = mmmap::pinAttempts({{2, 2}, {4, 10}, {3, 3}, {5, 10}});
    QCOMPARE(both.pin, 2);
    QCOMPARE(both.puk, 10);
    const PinAttempts blocked = mmmap::pinAttempts({{2, 0}, {4, 9}});
    QCOMPARE(blocked.pin, 0); // none left is an answer, not "unknown"
    QCOMPARE(blocked.puk, 9);
    // A key missing from the list leaves its count at -1, which is how a caller tells unknown from
    // zero.
    const PinAttempts unknown = mmmap::pinAttempts({});
    QCOMPARE(unknown.pin, -1);
    QCOMPARE(unknown.puk, -1);
}

void tst_mmmapping::registrationAndTechnology_data()
{
    QTest::addColumn<uint>("state");
    QTest::addColumn<int>("creg");
    QTest::addColumn<bool>("registered");
    // Every listed state up to 8 comes back as the same integer, and anything beyond comes back as
    // -1. registered() is true only in the rows for 1, 5, 6 and 7.
    QTest::newRow("idle") << 0u << 0 << false;
    QTest::newRow("home") << 1u << 1 << true;
    QTest::newRow("searching") << 2u << 2 << false;
    QTest::newRow("denied") << 3u << 3 << false;
    QTest::newRow("roaming") << 5u << 5 << true;
    QTest::newRow("home, SMS only") << 6u << 6 << true;
    QTest::newRow("roaming, SMS only") << 7u << 7 << true;
    QTest::newRow("emergency only") << 8u << 8 << false;
    QTest::newRow("beyond the list") << 42u << -1 << false;
}

void tst_mmmapping::registrationAndTechnology()
{
    QFETCH(uint, state);
    QFETCH(int, creg);
    QFETCH(bool, registered);
    QCOMPARE(mmmap::registrationState(state), creg);
    CardRegistration r;
    // Both the circuit and the packet state get the same value, so registered() is tested without
    // the two disagreeing.
    r.circuitState = r.packetState = mmmap::registrationState(state);
    QCOMPARE(r.registered(), registered);

    // The best technology of the flags, as +COPS <AcT>.
    QCOMPARE(mmmap::accessTechnology(0), -1);
    // An all-ones word gives -1, the same as no bits, rather than the best technology among them.
    QCOMPARE(mmmap::accessTechnology(0xFFFFFFFFU), -1);
    QCOMPARE(mmmap::accessTechnology(1U << 1), 0);                // GSM
    QCOMPARE(mmmap::accessTechnology((1U << 1) | (1U << 3)), 0);  // GSM and GPRS
    QCOMPARE(mmmap::accessTechnology(1U << 4), 3);                // EDGE
    QCOMPARE(mmmap::accessTechnology(1U << 5), 2);                // UMTS
    QCOMPARE(mmmap::accessTechnology((1U << 5) | (1U << 6)), 4);  // UMTS with HSDPA
    // The result is the best of the set bits: bit 6 with bit 5 gives 4, and bit 6 with bit 7 gives
    // 5.
    QCOMPARE(mmmap::accessTechnology((1U << 6) | (1U << 7)), 5);  // HSDPA and HSUPA flags: the best one
    QCOMPARE(mmmap::accessTechnology(1U << 8), 6);                // HSPA
    QCOMPARE(mmmap::accessTechnology(1U << 9), 6);                // HSPA+
    QCOMPARE(mmmap::accessTechnology((1U << 14) | (1U << 5)), 7); // LTE beside UMTS
}

void tst_mmmapping::messageStates_data()
{
    QTest::addColumn<uint>("pduType");
    QTest::addColumn<uint>("smsState");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<CardMessageState>("state");
    // messageState returns whether the message belongs in the card's list and fills the state only
    // then. Unlisted rows carry a default state, and the test does not compare it.
    QTest::newRow("received") << 1u << 3u << true << CardMessageState::Unread;
    QTest::newRow("part of a long one still to come") << 1u << 2u << false << CardMessageState{};
    QTest::newRow("stored submit") << 2u << 1u << true << CardMessageState::Unsent;
    QTest::newRow("sent submit") << 2u << 5u << true << CardMessageState::Sent;
    QTest::newRow("being sent") << 2u << 4u << false << CardMessageState{};
    // Status reports and CDMA deliveries stay unlisted even with smsState 3, the value that makes
    // the received row Unread.
    QTest::newRow("status report") << 3u << 3u << false << CardMessageState{};
    QTest::newRow("CDMA deliver") << 32u << 3u << false << CardMessageState{};
}

void tst_mmmapping::messageStates()
{
    QFETCH(uint, pduType);
    QFETCH(uint, smsState);
    QFETCH(bool, listed);
    QFETCH(CardMessageState, state);
    CardMessageState got{};
    QCOMPARE(mmmap::messageState(pduType, smsState, &got), listed);
    if (listed)
        QCOMPARE(got, state);

    // Both 2 and 3 map to Phone, and 4 falls to Other.
    QCOMPARE(mmmap::storage(1), CardStorage::Sim);
    QCOMPARE(mmmap::storage(2), CardStorage::Phone);
    QCOMPARE(mmmap::storage(3), CardStorage::Phone);
    QCOMPARE(mmmap::storage(4), CardStorage::Other);
    // The number ending an object path becomes the message index. A path that ends in a slash
    // gives -1.
    QCOMPARE(mmmap::pathNumber(QStringLiteral("/org/freedesktop/ModemManager1/SMS/17")), 17);
    QCOMPARE(mmmap::pathNumber(QStringLiteral("/org/freedesktop/ModemManager1/SMS/")), -1);
    QCOMPARE(mmmap::pathNumber(QStringLiteral("/")), -1);
}

void tst_mmmapping::arrivals_data()
{
    QTest::addColumn<bool>("received");
    QTest::addColumn<int>("modemState");
    QTest::addColumn<bool>("arrival");
    // A received message counts as an arrival in modem states 0, 6, 8 and 11, but not in 3 or 5,
    // which the row names describe as reading stored messages out. A message the program made is
    // not an arrival in state 8.
    QTest::newRow("received, registered") << true << 8 << true;
    QTest::newRow("received, connected") << true << 11 << true;
    QTest::newRow("received, enabled") << true << 6 << true;
    QTest::newRow("read out of storage while enabling") << true << 5 << false;
    QTest::newRow("read out of storage while disabled") << true << 3 << false;
    QTest::newRow("state not known yet") << true << 0 << true;
    QTest::newRow("made by the program") << false << 8 << false;
}

void tst_mmmapping::arrivals()
{
    QFETCH(bool, received);
    QFETCH(int, modemState);
    QFETCH(bool, arrival);
    QCOMPARE(mmmap::isArrival(received, modemState), arrival);
}

void tst_mmmapping::reportsAndTimes()
{
    // Values within a byte pass through unchanged, so the program can tell pending from failed by
    // itself. 0x100 and 0x203 are above a byte and give -1.
    QCOMPARE(mmmap::reportStatus(0x00), 0);    // delivered
    QCOMPARE(mmmap::reportStatus(0x21), 0x21); // still trying: the program says so
    QCOMPARE(mmmap::reportStatus(0x46), 0x46); // validity period expired: failed
    QCOMPARE(mmmap::reportStatus(0x100), -1);  // no report yet
    QCOMPARE(mmmap::reportStatus(0x203), -1);  // a CDMA cause is no TP-ST

    // The zone is dropped whether it is written as +08:00, +08 or Z, and the wall time is kept as
    // given, not converted. Date and time are joined with a space. Empty input, out-of-range
    // fields and free text all give an empty string.
    QCOMPARE(mmmap::cardTime(QStringLiteral("2026-12-13T20:30:05+08:00")), QStringLiteral("2026-12-13 20:30:05"));
    QCOMPARE(mmmap::cardTime(QStringLiteral("2026-12-13T20:30:05+08")), QStringLiteral("2026-12-13 20:30:05"));
    QCOMPARE(mmmap::cardTime(QStringLiteral("2026-12-13T20:30:05Z")), QStringLiteral("2026-12-13 20:30:05"));
    QCOMPARE(mmmap::cardTime(QString()), QString());
    QCOMPARE(mmmap::cardTime(QStringLiteral("2026-13-40T99:99:99+00")), QString());
    QCOMPARE(mmmap::cardTime(QStringLiteral("yesterday at noon, roughly")), QString());
}

void tst_mmmapping::ussdAndSignal()
{
    // Only state 3 gives 1, while 1 and 2 both give 0.
    QCOMPARE(mmmap::ussdStatus(3), 1); // the network waits for an answer
    QCOMPARE(mmmap::ussdStatus(1), 0);
    QCOMPARE(mmmap::ussdStatus(2), 0);
    // ModemManager's percentage is +CSQ's rssi * 100 / 31: every rssi comes back as it was.
    for (int rssi = 0; rssi <= 31; ++rssi)
        QCOMPARE(mmmap::rssiFromPercent(static_cast<uint>(rssi * 100 / 31)), rssi);
    // A percentage above 100 clamps to 31, the top rssi.
    QCOMPARE(mmmap::rssiFromPercent(250), 31);

    // The map uses ModemManager's scan-result key names, and access-technology goes through the
    // same mapping as accessTechnology, so bit 5 gives 2.
    const CardOperator op = mmmap::scannedOperator({{QStringLiteral("status"), 2u},
                                                    {QStringLiteral("operator-long"), QStringLiteral("中国移动")},
                                                    {QStringLiteral("operator-short"), QStringLiteral("CMCC")},
                                                    {QStringLiteral("operator-code"), QStringLiteral("46000")},
                                                    {QStringLiteral("access-technology"), 1U << 5}});
    QCOMPARE(op.state, 2);
    QCOMPARE(op.longName, QStringLiteral("中国移动"));
    QCOMPARE(op.shortName, QStringLiteral("CMCC"));
    QCOMPARE(op.numeric, QStringLiteral("46000"));
    QCOMPARE(op.accessTechnology, 2);
    // A status outside the known values falls back to state 0.
    QCOMPARE(mmmap::scannedOperator({{QStringLiteral("status"), 9u}}).state, 0);
}

void tst_mmmapping::errors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    // The full error name is matched. The first four rows share this prefix, so only the suffix
    // tells them apart.
    const QString me = QStringLiteral("org.freedesktop.ModemManager1.Error.MobileEquipment.");
    QTest::newRow("wrong PIN") << me + QStringLiteral("IncorrectPassword") << int(DEV_CME_INCORRECT_PASSWORD);
    QTest::newRow("PUK needed") << me + QStringLiteral("SimPuk") << int(DEV_CME_SIM_PUK_REQUIRED);
    QTest::newRow("no SIM") << me + QStringLiteral("SimNotInserted") << int(DEV_CME_SIM_NOT_INSERTED);
    QTest::newRow("no network") << me + QStringLiteral("NoNetwork") << int(DEV_CME_NO_NETWORK);
    QTest::newRow("message: memory full")
        << QStringLiteral("org.freedesktop.ModemManager1.Error.Message.MemoryFull") << int(DEV_CMS_MEMORY_FULL);
    QTest::newRow("unsupported") << QStringLiteral("org.freedesktop.ModemManager1.Error.Core.Unsupported")
                                 << int(DEV_ERR_NOT_SUPPORTED);
    // A missing object and a missing service both give DEV_ERR_NO_CARD, so the result alone does
    // not say which of the two happened.
    QTest::newRow("modem went away") << QStringLiteral("org.freedesktop.DBus.Error.UnknownObject")
                                     << int(DEV_ERR_NO_CARD);
    QTest::newRow("ModemManager gone") << QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
                                       << int(DEV_ERR_NO_CARD);
    QTest::newRow("no answer") << QStringLiteral("org.freedesktop.DBus.Error.NoReply") << int(DEV_ERR_TIMEOUT);
    QTest::newRow("interface missing") << QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")
                                       << int(DEV_ERR_NOT_SUPPORTED);
    QTest::newRow("policy") << QStringLiteral("org.freedesktop.DBus.Error.AccessDenied") << int(DEV_ERR_PERMISSION);
    // An unrecognised name falls back to the generic card error, while an empty name means no
    // error and gives DEV_OK.
    QTest::newRow("unknown name") << QStringLiteral("org.example.Whatever") << int(DEV_ERR_CARD_ERROR);
    QTest::newRow("no error") << QString() << int(DEV_OK);
}

void tst_mmmapping::errors()
{
    QFETCH(QString, name);
    QFETCH(int, result);
    QCOMPARE(mmmap::resultOf(name), result);
}

void tst_mmmapping::connectionSettings_data()
{
    QTest::addColumn<int>("auth");
    QTest::addColumn<QString>("pdp");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QString>("ipv4");
    QTest::addColumn<QString>("ipv6");
    // Already in sorted order to match the sorted ppp keys. With no login, every method is
    // refused.
    const QStringList all{QStringLiteral("refuse-chap"), QStringLiteral("refuse-eap"), QStringLiteral("refuse-mschap"),
                          QStringLiteral("refuse-mschapv2"), QStringLiteral("refuse-pap")};
    QTest::newRow("no login") << int(DialAuthNone) << QStringLiteral("IP") << all << QStringLiteral("auto")
                              << QStringLiteral("ignore");
    // Each auth type drops its own methods from the refused list. PapOrChap refuses only EAP, so
    // the MS-CHAP variants stay allowed with it.
    QTest::newRow("PAP only") << int(DialAuthPap) << QStringLiteral("IP")
                              << QStringList{QStringLiteral("refuse-chap"), QStringLiteral("refuse-eap"),
                                             QStringLiteral("refuse-mschap"), QStringLiteral("refuse-mschapv2")}
                              << QStringLiteral("auto") << QStringLiteral("ignore");
    // The PDP type sets both IP methods: IP gives auto and ignore, IPV6 gives disabled and auto,
    // and IPV4V6 gives auto for both.
    QTest::newRow("CHAP only, IPv6") << int(DialAuthChap) << QStringLiteral("IPV6")
                                     << QStringList{QStringLiteral("refuse-eap"), QStringLiteral("refuse-mschap"),
                                                    QStringLiteral("refuse-mschapv2"), QStringLiteral("refuse-pap")}
                                     << QStringLiteral("disabled") << QStringLiteral("auto");
    QTest::newRow("either, dual stack") << int(DialAuthPapOrChap) << QStringLiteral("IPV4V6")
                                        << QStringList{QStringLiteral("refuse-eap")} << QStringLiteral("auto")
                                        << QStringLiteral("auto");
}

void tst_mmmapping::connectionSettings()
{
    QFETCH(int, auth);
    QFETCH(QString, pdp);
    QFETCH(QStringList, refused);
    QFETCH(QString, ipv4);
    QFETCH(QString, ipv6);
    ConnectionProfile p;
    // Every field is non-empty, so each gsm key is expected to appear, and with autoApn false the
    // APN given here must be the one sent.
    p.name = QStringLiteral("新建拨号");
    p.autoApn = false;
    p.apn = QStringLiteral("cmnet");
    p.user = QStringLiteral("card");
    p.password = QStringLiteral("s3cret");
    p.authType = auth;
    p.pdpType = pdp;
    const NmSettings s = NetworkManagerLink::settingsOf(p);
    const QVariantMap connection = s.value(QStringLiteral("connection"));
    QCOMPARE(connection.value(QStringLiteral("type")).toString(), QStringLiteral("gsm"));
    QCOMPARE(connection.value(QStringLiteral("id")).toString(), p.name);
    // The connection must be created with autoconnect off.
    QCOMPARE(connection.value(QStringLiteral("autoconnect")).toBool(), false);
    const QVariantMap gsm = s.value(QStringLiteral("gsm"));
    QCOMPARE(gsm.value(QStringLiteral("apn")).toString(), QStringLiteral("cmnet"));
    QCOMPARE(gsm.value(QStringLiteral("username")).toString(), QStringLiteral("card"));
    QCOMPARE(gsm.value(QStringLiteral("password")).toString(), QStringLiteral("s3cret"));
    // The ppp section must hold exactly the refuse keys for the chosen auth type.
    QStringList keys = s.value(QStringLiteral("ppp")).keys();
    keys.sort();
    QCOMPARE(keys, refused);
    QCOMPARE(s.value(QStringLiteral("ipv4")).value(QStringLiteral("method")).toString(), ipv4);
    QCOMPARE(s.value(QStringLiteral("ipv6")).value(QStringLiteral("method")).toString(), ipv6);

    // One profile is one connection in NetworkManager, dial after dial; another profile is another.
    const QString uuid = connection.value(QStringLiteral("uuid")).toString();
    // A second call with the same profile must return the same uuid, so it is not generated fresh
    // on each call, and changing only the name must change it.
    QVERIFY(!QUuid(uuid).isNull());
    QCOMPARE(NetworkManagerLink::settingsOf(p).value(QStringLiteral("connection")).value(QStringLiteral("uuid")), uuid);
    ConnectionProfile other = p;
    other.name = QStringLiteral("Work");
    QVERIFY(NetworkManagerLink::settingsOf(other).value(QStringLiteral("connection")).value(QStringLiteral("uuid")) !=
            uuid);
    // No login: none sent, not an empty one.
    ConnectionProfile bare = p;
    // With the APN cleared as well as the login, settingsOf must leave out empty strings instead
    // of writing them, which leaves gsm with no keys.
    bare.apn = bare.user = bare.password = QString();
    const QVariantMap bareGsm = NetworkManagerLink::settingsOf(bare).value(QStringLiteral("gsm"));
    QVERIFY(bareGsm.isEmpty());
}

void tst_mmmapping::activationFailures()
{
    // resultOfReason takes NetworkManager's reason as a plain int. 10 and 9 both come out as an
    // authentication failure.
    QCOMPARE(NetworkManagerLink::resultOfReason(10), int(DEV_ERR_AUTH_FAILED)); // login failed
    QCOMPARE(NetworkManagerLink::resultOfReason(9), int(DEV_ERR_AUTH_FAILED));  // no secrets
    QCOMPARE(NetworkManagerLink::resultOfReason(6), int(DEV_ERR_TIMEOUT));
    QCOMPARE(NetworkManagerLink::resultOfReason(14), int(DEV_ERR_NO_CARRIER)); // the card was pulled
    // Reason 0 has no specific entry in this test and gets the generic link failure.
    QCOMPARE(NetworkManagerLink::resultOfReason(0), int(DEV_ERR_LINK_FAILED));
}

// Runs without a GUI application object, and the moc include supplies the Q_OBJECT code for the
// class defined in this file.
QTEST_GUILESS_MAIN(tst_mmmapping)
#include "tst_mmmapping.moc"
