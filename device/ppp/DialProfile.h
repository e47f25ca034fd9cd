#pragma once

#include <QString>

// What a dial needs from the user's connection profile.
struct DialProfile {
    QString name;
    QString apn; // empty: the card's own stored context is used
    QString user;
    QString password;
};

// The profile marked default=1 in Profile.ini (else the first profile); an empty profile when the file has
// none. Keys are matched in any letter case: the file was written as "passWord" and read as "password".
DialProfile readDefaultProfile(const QString& profileFile);
