#pragma once

#include "ConnectionProfile.h"

#include <QString>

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
