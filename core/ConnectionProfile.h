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

// One connection profile: what the profile page edits, Profile.ini keeps (ProfileFile) and a dial uses.
struct ConnectionProfile {
    QString name;
    QString user;
    QString password;
    bool autoApn = true; // the APN and its login are looked up for the SIM's operator
    // With autoApn, the APN chosen among several the database lists for the operator (may be empty);
    // otherwise the fixed APN (empty: the card's own stored context).
    QString apn;
    int authType = DialAuthPapOrChap;
    QString pdpType = QString::fromLatin1(PdpIpv4);
    bool isDefault = false;

    bool operator==(const ConnectionProfile&) const = default;
};
