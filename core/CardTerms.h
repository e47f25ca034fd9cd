#pragma once

#include <QString>

// Rules about the card's terms that the settings pages, the main window and the card library must agree
// on, written once.

// An APN the dial takes: empty (the card's own default context), or labels of letters, digits, hyphens and
// underscores (some operators use them) separated by single dots, at most 100 characters (3GPP TS 23.003
// clause 9.1). ".internet" and "a..b" are not APNs.
bool isValidApn(const QString& apn);

// A user name or password the dial can hand to pppd: no control characters (pppd's options file is
// line-based, so a line break would start an option of its own).
bool isLoginText(const QString& text);

// A USSD request or answer the card can send: digits, '*', '#' and '+', 1 to 160 of them (3GPP TS 22.090
// service codes; a menu answer is digits).
bool isUssdText(const QString& text);

// The name of an access technology <AcT> of 3GPP TS 27.007 (+COPS, +CREG): GSM, EDGE, UMTS, HSDPA, HSUPA,
// HSPA, LTE; empty when unknown.
QString accessTechnologyName(int act);
