/*
 * Looks up the internet access points of a mobile network in the mobile broadband provider XML
 * database. scan() streams the file once and descends provider, gsm and apn through
 * readProvider(), readGsm() and readApn(). Each gsm block's access points are filed under every
 * network id it lists that the caller wants. lookup() takes one MCC+MNC code. lookupImsi() tries
 * the six- and five-digit IMSI prefixes in a single scan, and lookupSim() falls back to the
 * registered network.
 */
#include "ApnDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace {

using Networks = QHash<QString, QList<ApnEntry>>;

// Reads an <apn> element; the reader stands on its start tag. False when it is not for internet use.
bool readApn(QXmlStreamReader& xml, ApnEntry& entry)
{
    entry.apn = xml.attributes().value(QLatin1String("value")).toString();
    bool internet = true;
    // The loop ends on the closing </apn>, leaving the reader where readGsm()'s own loop expects
    // it.
    while (xml.readNextStartElement()) {
        const auto tag = xml.name();
        if (tag == QLatin1String("usage")) {
            // Combined uses are joined by dashes ("mms-internet-hipri").
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // "mms-internet-hipri" splits to a list containing "internet" and is kept, while "mms"
            // alone is not. The last <usage> decides, and no <usage> at all keeps the default
            // true.
            internet = type.split(u'-').contains(QLatin1String("internet"));
            xml.skipCurrentElement();
        } else if (tag == QLatin1String("plan")) {
            entry.plan = xml.attributes().value(QLatin1String("type")).toString();
            xml.skipCurrentElement();
        } else if (tag == QLatin1String("authentication")) {
            entry.authentication = xml.attributes().value(QLatin1String("method")).toString();
            xml.skipCurrentElement();
        } else if (tag == QLatin1String("name")) {
            entry.name = xml.readElementText();
        } else if (tag == QLatin1String("username")) {
            entry.user = xml.readElementText();
        } else if (tag == QLatin1String("password")) {
            entry.password = xml.readElementText();
        } else {
            xml.skipCurrentElement();
        }
    }
    return internet && !entry.apn.isEmpty();
}

// Reads a <gsm> element of a provider into the networks it names that are wanted.
void readGsm(QXmlStreamReader& xml, const QString& provider, const QStringList& wanted, Networks& found)
{
    // Ids and access points are gathered first because network-id and apn elements may come in
    // either order inside <gsm>.
    QStringList ids;
    QList<ApnEntry> apns;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("network-id")) {
            const auto a = xml.attributes();
            // Concatenated as text, so leading zeros survive: mcc 262 with mnc 01 gives "26201".
            ids << a.value(QLatin1String("mcc")).toString() + a.value(QLatin1String("mnc")).toString();
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("apn")) {
            ApnEntry entry;
            entry.provider = provider;
            if (readApn(xml, entry))
                apns.append(entry);
        } else {
            xml.skipCurrentElement();
        }
    }
    for (const QString& id : std::as_const(ids)) {
        if (wanted.contains(id))
            found[id] += apns;
    }
}

void readProvider(QXmlStreamReader& xml, const QStringList& wanted, Networks& found)
{
    QString name;
    while (xml.readNextStartElement()) {
        // Only the first name counts. A <gsm> met before any <name> gets an empty provider.
        if (xml.name() == QLatin1String("name") && name.isEmpty())
            name = xml.readElementText();
        else if (xml.name() == QLatin1String("gsm"))
            readGsm(xml, name, wanted, found);
        else
            xml.skipCurrentElement();
    }
}

// One pass over the file, collecting the access points of every wanted network.
Networks scan(const QStringList& wanted, const QString& path, QString* error)
{
    Networks found;
    QFile file(path);
    // An unreadable file gives an empty result. A parse error keeps whatever was collected before
    // it and reports the line.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return found;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("provider"))
            readProvider(xml, wanted, found);
    }
    if (xml.hasError() && error)
        *error = QStringLiteral("%1, line %2").arg(xml.errorString()).arg(xml.lineNumber());
    return found;
}

bool digits(const QString& text)
{
    // True for an empty string, which is why the callers check the length first.
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QString ApnDatabase::defaultPath()
{
    const QByteArray overridden = qgetenv("CARDSUITE_APN_DATABASE");
    if (!overridden.isEmpty())
        return QString::fromLocal8Bit(overridden);
#ifdef Q_OS_WIN
    // Windows has no shared copy: the installer puts the database beside the program.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("serviceproviders.xml"));
#else
    return QStringLiteral("/usr/share/mobile-broadband-provider-info/serviceproviders.xml");
#endif
}

QList<ApnEntry> ApnDatabase::lookup(const QString& mccMnc, const QString& path, QString* error)
{
    // Only five- or six-digit codes reach the scan; anything else is empty with no error set.
    if (mccMnc.size() < 5 || mccMnc.size() > 6 || !digits(mccMnc))
        return {};
    return scan({mccMnc}, path, error).value(mccMnc);
}

QList<ApnEntry> ApnDatabase::lookupImsi(const QString& imsi, QString* network, const QString& path, QString* error)
{
    if (imsi.size() < 6 || !digits(imsi))
        return {};
    // With "310410123456789" the candidates are "310410" and "31041". The two-digit one is chosen
    // whenever the three-digit one has nothing, so `network` is set even when both are empty.
    const QString three = imsi.left(6);
    const QString two = imsi.left(5);
    const Networks found = scan({three, two}, path, error);
    const QString chosen = found.value(three).isEmpty() ? two : three;
    if (network)
        *network = chosen;
    return found.value(chosen);
}

QList<ApnEntry> ApnDatabase::lookupSim(const QString& imsi, const std::function<QString()>& registeredNetwork,
                                       QString* network, const QString& path, QString* error)
{
    QString found;
    QList<ApnEntry> apns = lookupImsi(imsi, &found, path, error);
    // lookupImsi() sets `found` for every IMSI it accepts, so this fallback runs only when the
    // IMSI was too short or not all digits.
    if (found.isEmpty()) {
        // No IMSI from this card: the network it is registered on names the operator instead.
        found = registeredNetwork();
        // An empty answer skips the scan. Otherwise lookup() still checks the answer's form.
        apns = found.isEmpty() ? QList<ApnEntry>() : lookup(found, path, error);
    }
    if (network)
        *network = found;
    return apns;
}
