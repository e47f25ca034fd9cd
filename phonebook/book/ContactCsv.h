#pragma once

#include "PhoneBookStore.h"

#include <QByteArray>

// The contact CSV file: UTF-8 without a byte-order mark, every line ended by a single LF.
//
//   Name,Mobile phone,Office phone,Home phone,Email,Note   (the header, in the interface language)
//   name,mobile,office,home,email,note          one line per contact
//
// A field holding a comma, a double quote, CR or LF is put in double quotes with its quotes doubled
// (RFC 4180), so it cannot shift the columns after it. A field that begins with "=", "+", "-", "@", a tab
// or CR gets a leading "'" so that a spreadsheet shows it as text instead of running it as a formula
// (a number "+4477..." included). Every other field is written exactly as it is.
QByteArray contactsCsv(const QList<Contact>& contacts);

// Writes the file through a temporary file renamed over it once every byte was written: a failure (a full
// disk, a vanished folder) leaves any earlier file whole and no partial file behind.
bool saveContactsCsv(const QString& path, const QList<Contact>& contacts, QString* error);
