#include "ContactCsv.h"

#include "ContactImport.h"
#include "LangTable.h"
#include "SafeSave.h"

namespace {

// Spreadsheets run a cell that begins with one of these as a formula (and some a tab or CR before one).
bool startsLikeFormula(const QString& text)
{
    return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
}

QByteArray field(const QString& text)
{
    // A leading apostrophe makes the cell text: a number "+4477..." then shows as written, and
    // "=HYPERLINK(...)" in a name is never run.
    QByteArray bytes = startsLikeFormula(text) ? "'" + text.toUtf8() : text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

} // namespace

QByteArray contactsCsv(const QList<Contact>& contacts)
{
    // The header is for the person who opens the file, so it is in their language.
    QStringList header;
    for (const ImportField& field : ImportFields)
        header.append(langText(field.label));
    QByteArray out = header.join(QLatin1Char(',')).toUtf8() + '\n';
    for (const Contact& c : contacts) {
        for (const QString* text : {&c.name, &c.mobile, &c.office, &c.home, &c.email}) {
            out += field(*text);
            out += ',';
        }
        out += field(c.note);
        out += '\n';
    }
    return out;
}

// An export the user chose where to put: written whole or not at all (a full disk keeps the earlier file),
// with the mode such a file would normally get.
bool saveContactsCsv(const QString& path, const QList<Contact>& contacts, QString* error)
{
    return saveWholeFile(path, contactsCsv(contacts), error, false);
}
