/*
 * Tests ApnDatabase's three lookups against the database at ApnDatabase::defaultPath(): lookup by
 * a network code, lookupImsi that first derives the code from an IMSI, and lookupSim that falls
 * back to a registered network fetched through a callback. The expected APNs follow the database's
 * order, duplicates included, so these rows hold only for the installed database contents. Errors
 * come back through a QString pointer and stay empty on success.
 */
#include "ApnDatabase.h"

#include <QTemporaryDir>
#include <QTest>

// The APN lookup against Debian's own mobile-broadband-provider-info.
class tst_apndatabase : public QObject
{
    Q_OBJECT
private slots:
    void lookupByNetwork_data();
    void lookupByNetwork();
    void lookupByImsi_data();
    void lookupByImsi();
    void lookupSim_data();
    void lookupSim();
    void missingOrBrokenDatabaseIsReported();
};

void tst_apndatabase::lookupByNetwork_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<QStringList>("apns");
    QTest::addColumn<QString>("firstUser");
    QTest::newRow("one APN (Airtel, India)") << "40445" << QStringList{"airtelgprs.com"} << "";
    // WAP and MMS APNs are dropped; the one internet APN left brings the user "guest".
    QTest::newRow("WAP and MMS left out (China Mobile)") << "46000" << QStringList{"cmnet"} << "guest";
    // Two providers share this code; their APNs come in database order and "internet.t-mobile"
    // appears twice, so duplicates are kept.
    QTest::newRow("several APNs of two providers (Germany 262 01)")
        << "26201" << QStringList{"internet.t-d1.de", "internet.t-mobile", "internet.v6.telekom",
                                  "internet.telekom", "iot.telekom.net",   "internet.t-mobile"}
        << "";
    QTest::newRow("combined uses count as internet (AT&T, three-digit MNC)")
        << "310410" << QStringList{"NXTGENPHONE", "ENHANCEDPHONE", "NRPHONE",  "broadband",
                                   "RESELLER",    "NXTGENPHONE",   "att.mvno", "tfdata"}
        << "";
    QTest::newRow("unknown network") << "69968" << QStringList{} << "";
    // A code with a letter finds nothing, and still no error is expected.
    QTest::newRow("not a network code") << "26a01" << QStringList{} << "";
}

void tst_apndatabase::lookupByNetwork()
{
    QFETCH(QString, network);
    QFETCH(QStringList, apns);
    QFETCH(QString, firstUser);
    QString error;
    const QList<ApnEntry> found = ApnDatabase::lookup(network, ApnDatabase::defaultPath(), &error);
    // Success leaves the error empty, even for an unknown network.
    QCOMPARE(error, QString());
    QStringList names;
    for (const ApnEntry& e : found)
        names << e.apn;
    QCOMPARE(names, apns);
    // Only the first entry's user is checked; rows with no result skip it.
    if (!found.isEmpty())
        QCOMPARE(found.first().user, firstUser);
}

void tst_apndatabase::lookupByImsi_data()
{
    QTest::addColumn<QString>("imsi");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("firstApn");
    // The first five digits give 26201.
    QTest::newRow("two-digit MNC") << "262011234567890"
                                   << "26201"
                                   << "internet.t-d1.de";
    // From this IMSI the six-digit code 310410 is chosen.
    QTest::newRow("three-digit MNC preferred") << "310410123456789"
                                               << "310410"
                                               << "NXTGENPHONE";
    QTest::newRow("UK Vodafone with credentials") << "234150123456789"
                                                  << "23415"
                                                  << "internet";
    // Four digits cannot hold a network code: nothing is chosen and nothing found.
    QTest::newRow("too short") << "2620"
                               << ""
                               << "";
}

void tst_apndatabase::lookupByImsi()
{
    QFETCH(QString, imsi);
    QFETCH(QString, network);
    QFETCH(QString, firstApn);
    QString chosen;
    const QList<ApnEntry> found = ApnDatabase::lookupImsi(imsi, &chosen);
    QCOMPARE(chosen, network);
    // An empty result compares as an empty APN.
    QCOMPARE(found.isEmpty() ? QString() : found.first().apn, firstApn);
}

// The rule the dial and the profile page share: the IMSI when the card gave a usable one, else the network
// the card is registered on (asked only then).
void tst_apndatabase::lookupSim_data()
{
    QTest::addColumn<QString>("imsi");
    QTest::addColumn<QString>("registered");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("firstApn");
    QTest::addColumn<bool>("askedForNetwork");
    // Roaming, the card registers on 310410, but the IMSI's 26201 is used and the callback is
    // never called.
    QTest::newRow("IMSI wins over the registered network (roaming)") << "262011234567890"
                                                                     << "310410"
                                                                     << "26201"
                                                                     << "internet.t-d1.de" << false;
    QTest::newRow("no IMSI: the registered network") << ""
                                                     << "310410"
                                                     << "310410"
                                                     << "NXTGENPHONE" << true;
    // "2620" names no network, so the callback is asked and its 26201 is used.
    QTest::newRow("an IMSI too short to name a network: the registered network") << "2620"
                                                                                 << "26201"
                                                                                 << "26201"
                                                                                 << "internet.t-d1.de" << true;
    QTest::newRow("neither") << ""
                             << ""
                             << ""
                             << "" << true;
}

void tst_apndatabase::lookupSim()
{
    QFETCH(QString, imsi);
    QFETCH(QString, registered);
    QFETCH(bool, askedForNetwork);
    bool asked = false;
    QString chosen;
    const QList<ApnEntry> found = ApnDatabase::lookupSim(
        imsi,
        [&] {
            asked = true;
            return registered;
        },
        &chosen);
    // QTEST compares against the current row's column of that name.
    QTEST(chosen, "network");
    QTEST(found.isEmpty() ? QString() : found.first().apn, "firstApn");
    QCOMPARE(asked, askedForNetwork);
}

void tst_apndatabase::missingOrBrokenDatabaseIsReported()
{
    QString error;
    // A missing file gives an empty list and a non-empty error.
    QVERIFY(ApnDatabase::lookup("26201", "/no/such/file.xml", &error).isEmpty());
    QVERIFY(!error.isEmpty());
    QTemporaryDir dir;
    QFile broken(dir.filePath("broken.xml"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The XML breaks off inside an attribute, so parsing fails after the first APN.
    broken.write("<serviceproviders><country><provider><name>X</name><gsm><network-id mcc=\"262\" mnc=\"01\"/>"
                 "<apn value=\"a\"><usage type=\"internet\"/></apn><apn value=");
    broken.close();
    error.clear();
    ApnDatabase::lookup("26201", broken.fileName(), &error);
    // The parse error names the line where it stopped.
    QVERIFY2(error.contains("line"), qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_apndatabase)
#include "tst_apndatabase.moc"
