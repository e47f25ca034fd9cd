#pragma once

#include <QList>
#include <QString>

#include <functional>

// One access point of an operator, as the mobile broadband provider database lists it.
struct ApnEntry {
    QString provider; // the operator's name
    QString apn;      // the access point name itself
    QString name;     // its description ("Mobiland Click!"), may be empty
    QString user;
    QString password;
    QString plan;           // "prepaid", "postpaid" or empty
    QString authentication; // "pap", "chap" or empty

    bool operator==(const ApnEntry&) const = default;
};

// Debian's mobile-broadband-provider-info: serviceproviders.xml, format 2.0. The part read here:
//
//   <serviceproviders format="2.0">
//     <country code="..."> <provider> <name>..</name>
//       <gsm> <network-id mcc="262" mnc="01"/>...
//             <apn value="internet"> <plan type=".."/> <usage type="internet|mms|..."/> <name>..</name>
//                  <username>..</username> <password>..</password> <authentication method="pap|chap"/>
//
// Only access points for internet use are returned (an <apn> without <usage> counts as internet, and so does a combined
// use such as "mms-internet-hipri"); the MMS and other special ones cannot carry a data connection.
class ApnDatabase
{
public:
    static QString defaultPath();

    // The internet access points of the network MCC + MNC ("26201", "310410"), in the database's order.
    static QList<ApnEntry> lookup(const QString& mccMnc, const QString& path = defaultPath(), QString* error = nullptr);

    // The access points of a SIM by its IMSI. The MNC has two or three digits and the IMSI does not say
    // which: a three-digit match is preferred, then the two-digit one.
    static QList<ApnEntry> lookupImsi(const QString& imsi, QString* network = nullptr,
                                      const QString& path = defaultPath(), QString* error = nullptr);

    // The access points of the SIM's operator: by its IMSI when the card gave one, else by the network the card
    // is registered on (`registeredNetwork` is asked only then; it answers MCC + MNC, or empty). `network`
    // receives the MCC + MNC looked up. The one rule for the dial and the profile page.
    static QList<ApnEntry> lookupSim(const QString& imsi, const std::function<QString()>& registeredNetwork,
                                     QString* network, const QString& path = defaultPath(), QString* error = nullptr);
};
