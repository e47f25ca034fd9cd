#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSettings;

// Reads and writes one string value of an INI file per call. Numbers are kept as decimal text by the callers.
class d_setINI : public QObject
{
    Q_OBJECT
public:
    explicit d_setINI(const QString& fileName);
    ~d_setINI() override;

    // The value as text; empty when the key is missing. On Linux INI keys are case-sensitive while the
    // files we read were written on Windows, where they are not: a key is found in any letter case.
    QString readValue(const QString& group, const QString& key) const;
    void writeValue(const QString& group, const QString& key, const QString& text);
    // Removes the key, in whatever letter case the file spells it.
    void removeValue(const QString& group, const QString& key);

    // First-run values of AppSetting.ini; the date default is computed from `today`.
    void writeDefaults(const QDate& today);

    // Pushes buffered writes to the file; false when the file could not be written.
    bool sync();

    // Whether a file holds INI text: UTF-8 lines that are blank, comments, "[group]" or "key=value". Garbage
    // (a binary file, a cut-off write of another program) would otherwise read as every value 0.
    static bool isSound(const QByteArray& bytes);

private:
    std::unique_ptr<QSettings> m_settings;
};

// The value of `key` in the current group of `settings` as text, empty when missing. INI keys are case-sensitive
// on Linux while the files were written on Windows, where they are not: the key as given wins, else it is
// found in any letter case ("passWord" written, "password" read). The one rule for every reader of these files.
QString iniValueAnyCase(const QSettings& settings, const QString& key);

// Reads a stored integer the way every reader of these files does: missing or non-numeric text is 0.
int iniInt(const QString& text);
