#include "UpdateInfo.h"

#include "DataDir.h"
#include "UpdateTransfer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <optional>

namespace {

const QString kGroup = QStringLiteral("update");

// version.ini is a few lines; anything much larger is not one.
constexpr qint64 kVersionFileMax = 64 * 1024;

// A key of the [update] group, read from the file as it is now. Not through QSettings: it keeps what it
// read of a file and reads it again only when the file's size or time stamp changed, and a new version.ini
// of the same size, downloaded within the file system's time-stamp step of the last one, would be taken
// for the old one. Keys and the group name are matched without regard to case, as the other INI readers
// of the program do; lines starting with ';' or '#' are comments; a value in double quotes loses them.
QString readKey(const QString& fileName, const char* key)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QString wanted = QLatin1String(key);
    bool inGroup = false;
    const QList<QByteArray> lines = file.read(kVersionFileMax).split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inGroup = line.mid(1, line.size() - 2).trimmed().compare(kGroup, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inGroup || equals < 0 || line.left(equals).trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2).trimmed();
        return value;
    }
    return {};
}

} // namespace

// Debian's names for the machine kinds Qt reports.
QString debianArchitecture()
{
    const QString cpu = QSysInfo::buildCpuArchitecture();
    if (cpu == QLatin1String("x86_64"))
        return QStringLiteral("amd64");
    if (cpu == QLatin1String("arm"))
        return QStringLiteral("armhf");
    return cpu; // i386, arm64 and others are spelt alike
}

namespace {

// "1", "1.2", "10.0.3": digits separated by single dots. Nothing when the text is not of that form.
std::optional<QList<qulonglong>> dottedNumbers(const QString& text)
{
    // ASCII digits: \d would take any script's digits, which toULongLong() does not read.
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,18}(\\.[0-9]{1,18})*$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QList<qulonglong> numbers;
    const QStringList parts = text.split(u'.');
    for (const QString& part : parts)
        numbers.append(part.toULongLong());
    // Trailing zeros say nothing: 1.0 is 1.
    while (numbers.size() > 1 && numbers.last() == 0)
        numbers.removeLast();
    return numbers;
}

} // namespace

ServerRelease readRelease(const QString& versionIni, ReleaseProblem* problem)
{
    ServerRelease release;
    release.version = readKey(versionIni, "version");
    release.file = readKey(versionIni, "file");
    release.sha256 = readKey(versionIni, "sha256").toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    // The package's name follows from the version: a name with a folder in it, or one of the data folder's
    // files, never reaches the disk.
    *problem = ReleaseProblem::None;
    if (release.version.isEmpty())
        *problem = ReleaseProblem::NoVersion;
    else if (!isPlainFileName(release.file) || release.file != defaultInstallerName(release.version))
        *problem = ReleaseProblem::BadFileName;
    else if (!hex.match(release.sha256).hasMatch())
        *problem = ReleaseProblem::BadChecksum;
    return release;
}

QString defaultInstallerName(const QString& version)
{
#ifdef Q_OS_WIN
    Q_UNUSED(version)
    return QStringLiteral("setup.exe");
#else
    return QStringLiteral("cardsuite_%1_%2.deb").arg(version, debianArchitecture());
#endif
}

bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > 255 || name.startsWith(u'.'))
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QStringList installedVersionFiles(const QString& dataFolder, const QString& programFolder)
{
    return {
        QDir(dataFolder).filePath(QLatin1String(InstalledVersionFile)),
        QDir::cleanPath(programFolder + QStringLiteral("/../share/cardsuite/") + QLatin1String(InstalledVersionFile))};
}

QString installedVersion(const QString& dataFolder, const QString& programFolder)
{
    const QStringList files = installedVersionFiles(dataFolder, programFolder);
    for (const QString& file : files) {
        if (QFileInfo(file).isFile())
            return readKey(file, "version");
    }
    return {};
}

bool isNewerVersion(const QString& server, const QString& installed)
{
    const auto ours = dottedNumbers(installed);
    const auto theirs = dottedNumbers(server);
    if (!ours || !theirs)
        return server != installed;
    return *theirs > *ours;
}

bool fileMatchesSha256(const QString& fileName, const QString& expected)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    return QString::fromLatin1(hash.result().toHex()) == expected.toLower();
}

// year (four digits) month (1-12, no leading zero) day (1-31, no leading zero)
QList<QDate> compactDateCandidates(const QString& text)
{
    QList<QDate> dates;
    static const QRegularExpression digits(QStringLiteral("^\\d{6,8}$"));
    if (!digits.match(text).hasMatch())
        return dates;
    const int year = text.left(4).toInt();
    const QString rest = text.mid(4);
    for (int monthDigits = 1; monthDigits <= 2; ++monthDigits) {
        const QString month = rest.left(monthDigits);
        const QString day = rest.mid(monthDigits);
        if (day.isEmpty() || day.size() > 2 || month.startsWith(u'0') || day.startsWith(u'0'))
            continue;
        const QDate date(year, month.toInt(), day.toInt());
        if (date.isValid())
            dates.append(date);
    }
    std::sort(dates.begin(), dates.end());
    return dates;
}

int updatePeriodDays(int today, int dayUpdate)
{
    static constexpr int periods[] = {1, 7, 15, 30};
    for (int days : periods) {
        if (today == days)
            return days;
    }
    return dayUpdate >= 0 && dayUpdate < 4 ? periods[dayUpdate] : periods[0];
}

bool updateCheckDue(const QString& date, int periodDays, const QDate& now)
{
    const QList<QDate> candidates = compactDateCandidates(date);
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
        if (*it <= now)
            return it->daysTo(now) >= periodDays;
    }
    return true;
}

QString updateDataFile(const QString& name)
{
    return QDir(dataDirectory()).filePath(name);
}

UpdateSessionIds queueUpdateSession(UpdateTransfer& transfer, const QString& address)
{
    UpdateSessionIds ids;
    ids.connect = transfer.connectToHost(address, 21);
    // The updater's own account first; a server for anonymous users only is asked anonymously then.
    ids.login = transfer.login(QStringLiteral("kov"), QStringLiteral("528146"), true);
    return ids;
}

VersionFileIds queueVersionFiles(UpdateTransfer& transfer, const QString& folder)
{
    VersionFileIds ids;
    const QString ini = QLatin1String(VersionFile);
    const QString signature = QLatin1String(SignatureFile);
    ids.ini = transfer.get(ini, QDir(folder).filePath(ini), kVersionFileMax);
    ids.signature = transfer.get(signature, QDir(folder).filePath(signature), 1024);
    return ids;
}

QString releaseKeyPath(const QString& programFolder)
{
    const QString path =
        QDir::cleanPath(programFolder + QStringLiteral("/../share/cardsuite/") + QLatin1String(ReleaseKeyFile));
    return QFileInfo(path).isFile() ? path : QString();
}

bool packageIsRelease(const QString& packagePath, const QString& version, QString* why)
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), packagePath, QStringLiteral("Package"),
                                            QStringLiteral("Version"), QStringLiteral("Architecture")});
    if (!dpkg.waitForFinished(30000) || dpkg.exitStatus() != QProcess::NormalExit || dpkg.exitCode() != 0) {
        *why = QStringLiteral("not a Debian package: %1")
                   .arg(QString::fromLocal8Bit(dpkg.readAllStandardError()).trimmed());
        return false;
    }
    QMap<QString, QString> fields;
    const QList<QByteArray> lines = dpkg.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            fields.insert(QString::fromUtf8(line.left(colon)).trimmed(),
                          QString::fromUtf8(line.mid(colon + 1)).trimmed());
    }
    const QString arch = fields.value(QStringLiteral("Architecture"));
    if (fields.value(QStringLiteral("Package")) != QLatin1String("cardsuite"))
        *why = QStringLiteral("the package is %1, not cardsuite").arg(fields.value(QStringLiteral("Package")));
    else if (fields.value(QStringLiteral("Version")) != version)
        *why =
            QStringLiteral("the package's version is %1, not %2").arg(fields.value(QStringLiteral("Version")), version);
    else if (arch != debianArchitecture() && arch != QLatin1String("all"))
        *why = QStringLiteral("the package is for %1, not %2").arg(arch, debianArchitecture());
    else
        return true;
    return false;
}
