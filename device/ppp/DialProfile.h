#pragma once

#include <QString>

// How the user name and password are sent: Profile.ini's "authType". A profile without the key (or with
// a code not listed) lets the network choose between PAP and CHAP, as the default profile's "4" does.
enum DialAuth : int {
    DialAuthNone = 0,     // no login at all: pppd refuses every authentication protocol
    DialAuthPap = 1,      // PAP only
    DialAuthChap = 2,     // CHAP only
    DialAuthPapOrChap = 4 // whichever the network asks for
};

// The packet data protocol of the context (3GPP TS 27.007 +CGDCONT <PDP_type>): Profile.ini's "ipType".
inline constexpr const char* PdpIpv4 = "IP";
inline constexpr const char* PdpIpv6 = "IPV6";
inline constexpr const char* PdpIpv4v6 = "IPV4V6";

// "authType" as the file holds it: empty or unknown text is PAP or CHAP.
int parseDialAuth(const QString& text);
// "ipType" as the file holds it: one of the three PDP types, IPv4 ("IP") when missing or unknown.
QString parsePdpType(const QString& text);

// What a dial needs from the user's connection profile.
struct DialProfile {
    QString name;
    QString apn; // empty: the card's own stored context is used
    QString user;
    QString password;
    int authType = DialAuthPapOrChap;
    QString pdpType = QString::fromLatin1(PdpIpv4);
};

// A profile with automatic APN ("autoApn" 1): the dial looks the APN up in the provider database for the
// SIM's operator; `preferred` is the one the user chose among several (the profile's "apn" key).
struct AutoApnChoice {
    bool enabled = false;
    QString preferred;
};

// The profile marked default=1 in Profile.ini (else the first profile); an empty profile when the file has
// none. Keys are matched in any letter case: the file was written as "passWord" and read as "password".
// The stored user name and password belong to a fixed APN: with automatic APN they are left out, since the
// provider database gives the login of the APN it finds.
DialProfile readDefaultProfile(const QString& profileFile, AutoApnChoice* autoApn = nullptr);
