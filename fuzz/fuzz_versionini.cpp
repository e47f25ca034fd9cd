// libFuzzer target: what an update server says. The first line is taken as an update address and as a
// version text, the rest as version.ini. Whatever the bytes: no crash; a release that can be offered names
// a plain file and a well-formed checksum; a version is never newer than itself, and of two versions made
// of ASCII numbers (up to 18 digits each) at most one is newer; the dates a compact date stands for are valid and in
// order.
#include "UpdateInfo.h"
#include "UpdateTransfer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

bool dotted(const QString& version)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,18}(\\.[0-9]{1,18})*$"));
    return number.match(version).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype newline = bytes.indexOf('\n');
    const QString first = QString::fromUtf8(bytes.left(newline < 0 ? bytes.size() : newline));

    const QString ini = dir.filePath(QStringLiteral("version.ini"));
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes.mid(newline + 1)) < 0)
        return 0;
    file.close();
    ReleaseProblem problem = ReleaseProblem::None;
    const ServerRelease release = readRelease(ini, &problem);
    if (problem == ReleaseProblem::None) {
        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
        if (release.version.isEmpty() || !isPlainFileName(release.file))
            std::abort();
        if (!release.sha256.isEmpty() && !hex.match(release.sha256).hasMatch())
            std::abort();
    }

    for (const QString& version : {first, release.version}) {
        if (isNewerVersion(version, version))
            std::abort();
    }
    if (dotted(first) && dotted(release.version) && isNewerVersion(first, release.version) &&
        isNewerVersion(release.version, first))
        std::abort();

    const QList<QDate> dates = compactDateCandidates(first);
    for (qsizetype i = 0; i < dates.size(); ++i) {
        if (!dates[i].isValid() || (i > 0 && !(dates[i - 1] < dates[i])))
            std::abort();
    }
    updateCheckDue(first, 7, QDate(2026, 12, 13));

    QString why;
    parseUpdateAddress(first, 21, &why);
    return 0;
}
