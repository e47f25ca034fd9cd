/*
 * Checks how ProfileStore::dialProfile picks one ConnectionProfile from Profile.ini and fills in
 * its fields. Each data row writes "group/key=value" entries with QSettings, in the given order,
 * into a fresh working directory. The test then compares name, autoApn, apn, user, password,
 * authType and pdpType as strings. The rows cover choosing the profile whose default is 1
 * (otherwise the first profile), keys matched in any case, fallbacks for a missing file and for
 * unknown authType and ipType, and ipType turned into upper-case pdpType text.
 */
#include "ProfileStore.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The profile a dial takes from Profile.ini, as a file written by the profile page or by hand leaves it.
class tst_profilestore : public QObject
{
    Q_OBJECT
private slots:
    // Gives every row an empty working directory, so the relative Profile.ini is absent unless the
    // row writes it.
    void init();
    void dialProfile_data();
    void dialProfile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_profilestore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_profilestore::dialProfile_data()
{
    QTest::addColumn<QStringList>("entries");  // "group/key=value", written in this order; none: no file
    QTest::addColumn<QStringList>("expected"); // name, autoApn, apn, user, password, authType, pdpType

    // Written before the second profile, so it is the one chosen when no profile has default=1. It
    // spells its password key passWord.
    const QStringList automaticFirst = {"Kelmora/passWord=480317", "Kelmora/user=marten", "Kelmora/autoApn=1",
                                        "Kelmora/apn=preferred.example", "Kelmora/default=0"};
    // The password holds a space and a double quote, and must come back unchanged after QSettings
    // has stored it.
    const QStringList fixedSecond = {"Work/user=office", "Work/password=pa ss\"word", "Work/autoApn=0",
                                     "Work/apn=corp.example"};
    QTest::newRow("the profile marked default, with a fixed APN's own login")
        << automaticFirst + fixedSecond + QStringList{"Work/default=1"}
        << QStringList{"Work", "0", "corp.example", "office", "pa ss\"word", "4", "IP"};
    // The stored login of an automatic profile stays in the profile; the dial leaves it out once it has
    // looked the APN up.
    QTest::newRow("no default: the first profile, automatic, its apn the preferred one")
        << automaticFirst + fixedSecond + QStringList{"Work/default=0"}
        << QStringList{"Kelmora", "1", "preferred.example", "marten", "480317", "4", "IP"};
    // Without a file every text field is empty, autoApn is 0, authType is 4 and pdpType is IP.
    QTest::newRow("no file: the card's own context, no login")
        << QStringList{} << QStringList{"", "0", "", "", "", "4", "IP"};
    QTest::newRow("keys in another case than asked")
        << QStringList{"Kelmora/PassWord=480317", "Kelmora/USER=marten", "Kelmora/AUTOAPN=0",
                       "Kelmora/APN=cmnet",       "Kelmora/AuthType=2",  "Kelmora/IPTYPE=ipv6"}
        << QStringList{"Kelmora", "0", "cmnet", "marten", "480317", "2", "IPV6"};
    // When the file has both passWord and password, the value under password is used.
    QTest::newRow("both spellings of the password: the key as asked wins")
        << QStringList{"Kelmora/passWord=480317", "Kelmora/password=newer", "Kelmora/autoApn=0"}
        << QStringList{"Kelmora", "0", "", "", "newer", "4", "IP"};
    QTest::newRow("a default flag in another case")
        << fixedSecond + QStringList{"Kelmora/Default=1", "Kelmora/autoApn=0"}
        << QStringList{"Kelmora", "0", "", "", "", "4", "IP"};
    QTest::newRow("PAP only, dual stack")
        << QStringList{"Kelmora/autoApn=0", "Kelmora/authType=1", "Kelmora/ipType=ipv4v6"}
        << QStringList{"Kelmora", "0", "", "", "", "1", "IPV4V6"};
    QTest::newRow("no authentication") << QStringList{"Kelmora/autoApn=0", "Kelmora/authType=0"}
                                       << QStringList{"Kelmora", "0", "", "", "", "0", "IP"};
    QTest::newRow("unknown authType and ipType: PAP or CHAP, IPv4")
        << QStringList{"Kelmora/autoApn=0", "Kelmora/authType=7", "Kelmora/ipType=ppp"}
        << QStringList{"Kelmora", "0", "", "", "", "4", "IP"};
    QTest::newRow("a profile named in Chinese")
        << QStringList{"Kelmora/default=0", "新建拨号/default=1", "新建拨号/autoApn=0", "新建拨号/apn=cmnet"}
        << QStringList{"新建拨号", "0", "cmnet", "", "", "4", "IP"};
}

void tst_profilestore::dialProfile()
{
    QFETCH(QStringList, entries);
    // An empty list writes nothing, so QSettings never creates the file.
    if (!entries.isEmpty()) {
        QSettings file("Profile.ini", QSettings::IniFormat);
        for (const QString& entry : entries) {
            // Splits at the first '=', so a value may itself contain '='. The key part keeps its
            // slash, which QSettings reads as group/key.
            const qsizetype equals = entry.indexOf('=');
            file.setValue(entry.left(equals), entry.mid(equals + 1));
        }
    }
    const ConnectionProfile p = ProfileStore("Profile.ini").dialProfile();
    // QTEST compares the fields, joined as strings in the same order as the expected column,
    // against that column of the current row.
    QTEST((QStringList{p.name, QString::number(int(p.autoApn)), p.apn, p.user, p.password, QString::number(p.authType),
                       p.pdpType}),
          "expected");
}

QTEST_GUILESS_MAIN(tst_profilestore)
#include "tst_profilestore.moc"
