#pragma once

#include <QDate>
#include <QList>
#include <QString>

class UpdateTransfer;

// The updater's files. version.ini (on the server) and old.ini (installed with the program) share one
// layout; only the server's names the installer:
//
//   [update]
//   version=1.2.0              the release (server) or the installed version (old.ini)
//   file=cardsuite_1.2.0_amd64.deb    the package's file name in the server's folder: exactly
//                              cardsuite_<version>_<architecture>.deb
//   sha256=<64 hex digits>     the package's SHA-256; a download that differs is refused
//
// The server's version.ini is trusted only with its signature, version.ini.sig (ReleaseSignature.h), and
// then all three keys are required. Missing files and keys read as empty text.

inline constexpr const char* VersionFile = "version.ini";
inline constexpr const char* SignatureFile = "version.ini.sig";
inline constexpr const char* InstalledVersionFile = "old.ini";
inline constexpr const char* ReleaseKeyFile = "release-key.pub";

// What the server offers.
struct ServerRelease {
    QString version;
    QString file;   // the installer's file name: version.ini's, else the platform's default
    QString sha256; // lower-case hex; empty when version.ini gives none
};

enum class ReleaseProblem {
    None,
    NoVersion,   // version.ini names no version
    BadFileName, // the installer's name is missing, or not cardsuite_<version>_<architecture>.deb
    BadChecksum  // sha256 is missing, or not 64 hex digits
};

// Reads the server's version.ini; `problem` says why the release cannot be offered.
ServerRelease readRelease(const QString& versionIni, ReleaseProblem* problem);

// The installer's name for a version: setup.exe on Windows, the Debian package of that version for this
// machine elsewhere. version.ini must name exactly this file.
QString defaultInstallerName(const QString& version);
// This machine's architecture as Debian names it ("amd64").
QString debianArchitecture();

// The release key: installed with the program (<prefix>/share/cardsuite/release-key.pub, found beside the
// program as old.ini is). Empty when there is none.
QString releaseKeyPath(const QString& programFolder);

// Whether a downloaded Debian package is the release version.ini describes: its control fields Package,
// Version and Architecture (dpkg-deb -f) are cardsuite, the release's version and this machine's (or "all").
// `why` says what differs.
bool packageIsRelease(const QString& packagePath, const QString& version, QString* why);

// A name that stays inside the data folder: no folders, no "..", no hidden or control characters.
bool isPlainFileName(const QString& name);

// The installed version: old.ini of the data folder when there is one, else the one installed with the
// program (<prefix>/share/cardsuite/old.ini beside <prefix>/bin; in the build tree the program sits in
// app/ and the generated file in share/cardsuite/, which is the same relative place). Empty when none.
QStringList installedVersionFiles(const QString& dataFolder, const QString& programFolder);
QString installedVersion(const QString& dataFolder, const QString& programFolder);

// Whether `server` is a newer version than `installed`. Versions that are both dotted numbers ("1.10.2")
// are compared number by number (1.0 and 1.00 are the same, 1.9 is older than 1.10); any other pair is
// new when the texts differ.
bool isNewerVersion(const QString& server, const QString& installed);

// Whether the file's SHA-256 is `expected` (hex, any case). False when it cannot be read.
bool fileMatchesSha256(const QString& fileName, const QString& expected);

// The `date` of AppSetting.ini: year, month and day in decimal without leading zeros, run together. The
// form is ambiguous ("2011113" is 13 January or 3 November): every date it can stand for, earliest first.
QList<QDate> compactDateCandidates(const QString& text);

// The automatic check's period (the `today` field, in days); `dayUpdate` decides when `today` is none of
// the list's values.
int updatePeriodDays(int today, int dayUpdate);

// Whether the automatic check is due on `now`: `periodDays` have passed since `date`. Of the dates an
// ambiguous `date` can stand for, the latest one not after `now` counts, so a check never comes early;
// a date that cannot be read, or lies in the future (the clock was put back), makes the check due.
bool updateCheckDue(const QString& date, int periodDays, const QDate& now);

// A file of the updater in the data folder.
QString updateDataFile(const QString& name);

// The steps every update run begins with: the server's address (a bare host is an FTP server on port 21)
// and the updater's account for servers whose address carries none, or an anonymous login where an FTP
// server refuses that account.
struct UpdateSessionIds {
    int connect = 0;
    int login = 0;
};
UpdateSessionIds queueUpdateSession(UpdateTransfer& transfer, const QString& address);
// Queues version.ini and its signature into `folder` (the run's private folder, never the data folder);
// the gets' ids.
struct VersionFileIds {
    int ini = 0;
    int signature = 0;
};
VersionFileIds queueVersionFiles(UpdateTransfer& transfer, const QString& folder);
