#pragma once

#include "ConnectionProfile.h"

#include <QList>
#include <QString>

// Profile.ini: one INI group per profile, the group name being the profile's name. Keys, all strings, in
// the order they are written:
//   ProfileName plmn user passWord autoApn apn authType default autoIp autoDns autoWins ip dns dnsSalt wins
//   winSalt ipType
// "ipType", the context's PDP type, is ours, after the keys the design writes; a group without it is IPv4.
// The file was written on Windows, where INI keys have no case: "passWord" is read as "password" and
// "autoApn" as "autoapn", so keys are found in any letter case. The file holds passwords: it is kept
// readable by its owner alone.
class ProfileStore
{
public:
    explicit ProfileStore(const QString& fileName);

    // The profiles in the order the file lists its groups. Empty when the file is missing.
    QList<ConnectionProfile> profiles() const;
    bool contains(const QString& name) const;
    ConnectionProfile profile(const QString& name) const;
    // The profile a dial uses: the one marked default, else the first; empty when there is none.
    QString dialProfileName() const;

    // Writes `profile` as a group; when `replacing` names another group, that group goes in the same write,
    // so the file never holds neither of them. The default flag of a replaced profile carries over.
    bool save(const ConnectionProfile& profile, const QString& replacing = {});
    bool remove(const QString& name);
    // Marks `name` as the default profile and every other one as not default.
    bool setDefault(const QString& name);

    // Why the last write failed.
    QString lastError() const { return m_error; }

private:
    bool finish(class QSettings& settings);

    QString m_file;
    QString m_error;
};
