#pragma once

#include <QString>

// What a dial needs from the user's connection profile.
struct DialProfile {
    QString name;
    QString apn; // empty: the card's own stored context is used
    QString user;
    QString password;
    // How the user name and password are sent (Profile.ini "authType"): 1 PAP only, 2 CHAP only; any other
    // value (the default profile's 4) lets the network choose.
    int authType = 0;
};

// A profile with automatic APN ("autoApn" 1): the dial looks the APN up in the provider database for the
// SIM's operator; `preferred` is the one the user chose among several (the profile's "apn" key).
struct AutoApnChoice {
    bool enabled = false;
    QString preferred;
};

// The profile marked default=1 in Profile.ini (else the first profile); an empty profile when the file has
// none. Keys are matched in any letter case: the file was written as "passWord" and read as "password".
DialProfile readDefaultProfile(const QString& profileFile, AutoApnChoice* autoApn = nullptr);
