/*
 * Keeps an XDG autostart desktop entry under the user's config folder: the entry counts as enabled
 * whenever the file exists, and `setEnabled` writes the file (creating its folder first) or
 * removes it.
 */
#include "Autostart.h"

#include "SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString Autostart::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/cardsuite.desktop");
}

bool Autostart::isEnabled()
{
    return QFileInfo::exists(entryPath());
}

namespace {

// The Exec= line of a desktop entry (freedesktop.org): a path with a space or a quote is quoted, and inside
// the quotes '"', '`', '$' and '\' are escaped with a backslash.
QString execWord(const QString& program)
{
    // Any one of these characters makes the path quoted. For example, /opt/my app/cardsuite
    // becomes "/opt/my app/cardsuite", and /a$b becomes "/a\$b".
    static const QString special = QStringLiteral(" \t\"'`$\\<>|;&*?#()");
    bool plain = true;
    for (QChar c : program)
        plain = plain && !special.contains(c);
    if (plain)
        return program;
    QString quoted;
    for (QChar c : program) {
        // Inside the quotes only these four are backslash-escaped; other special characters are
        // protected by the quotes alone.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

} // namespace

bool Autostart::setEnabled(bool enabled, const QString& program, QString* error)
{
    const QString path = entryPath();
    if (!enabled) {
        QFile entry(path);
        // A missing entry is already what disabling asks for, so it counts as success.
        if (entry.exists() && !entry.remove()) {
            if (error)
                *error = entry.errorString();
            return false;
        }
        return true;
    }
    // The autostart folder may not exist yet on a fresh account.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    const QByteArray text = "[Desktop Entry]\nType=Application\nName=cardsuite\nExec=" + execWord(program).toUtf8() +
                            "\nIcon=cardsuite\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return saveWholeFile(path, text, error, false);
}
