#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// One property line of a vCard, decoded: its value bytes have been through quoted-printable and the
// charset, and its escapes are resolved.
struct VCardProperty {
    QByteArray name;        // upper case, without the group ("TEL", not "item1.TEL")
    QStringList types;      // upper case: the TYPE values and the bare 2.1 parameters (CELL, HOME, PREF, ...)
    int pref = 100;         // PREF=n (4.0), 1 for the PREF type, else 100; lower is preferred
    QStringList components; // the value split at unescaped ';' (one component for unstructured values)

    QString value() const { return components.size() == 1 ? components.first() : components.join(QLatin1Char(';')); }
    bool hasType(const char* type) const { return types.contains(QLatin1String(type)); }
};

// A card's properties and a file's cards grow their lists by moving memory, not element by element.
Q_DECLARE_TYPEINFO(VCardProperty, Q_RELOCATABLE_TYPE);

struct VCard {
    QByteArray version; // "2.1", "3.0", "4.0" or empty
    QList<VCardProperty> properties;

    // Properties of a name, in the order they were given, preferred ones first.
    QList<const VCardProperty*> all(const char* name) const;
    const VCardProperty* first(const char* name) const;
};

Q_DECLARE_TYPEINFO(VCard, Q_RELOCATABLE_TYPE);

// Reads every card of a vCard stream (versions 2.1, 3.0 and 4.0):
//
//   stream   := (card | other line)*
//   card     := "BEGIN:VCARD" line* "END:VCARD"       (a card left open at the end still counts)
//   line     := [group "."] name *(";" param) ":" value
//   param    := key "=" value *("," value) | bare-type (2.1: CELL, HOME, QUOTED-PRINTABLE, ...)
//
// Lines end in CRLF or LF; a line break followed by a space or tab is removed with that one character
// (folding); a quoted-printable value ending in "=" continues on the next line. CHARSET names any encoding
// ICU knows (GB2312, GBK, Big5, ...); without one the bytes are UTF-8. A file in UTF-16 with a byte-order mark
// is read too. Escapes: \n \N (3.0 and 4.0), \, \; \\. Nested cards (2.1 AGENT) and binary values such as
// PHOTO are skipped. The time taken grows with the size of the input alone, whatever its lines look like.
// `cancelled` is asked every few thousand lines; when it answers true the reading stops with the cards
// read so far.
QList<VCard> parseVCards(const QByteArray& bytes, const std::function<bool()>& cancelled = {});

// The same reading one card at a time, so a large address book need not be held as cards all at once.
class VCardStream
{
public:
    explicit VCardStream(const QByteArray& bytes, std::function<bool()> cancelled = {});
    ~VCardStream();
    VCardStream(const VCardStream&) = delete;
    VCardStream& operator=(const VCardStream&) = delete;

    // The next card; false at the end of the input and once `cancelled` said so.
    bool next(VCard* card);
    // Whether the reading ended because `cancelled` said so.
    bool stopped() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The date of a BDAY or ANNIVERSARY value: 1980-05-01, 19800501, 1980-05-01T10:00:00Z, or --0501 (4.0, no
// year given: the year reads as 1900).
std::optional<QDate> parseVCardDate(const QString& text);
