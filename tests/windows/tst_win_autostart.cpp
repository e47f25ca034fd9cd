// links: cardsuite_settings
#include "Autostart.h"

#include <QTest>

#include <optional>

#include <windows.h>

// The start at login on Windows: the value "cardsuite" of the user's Run key, holding the program's quoted
// path, written when asked and gone when switched off. The value the test found is put back afterwards.
class tst_win_autostart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void runValueWrittenAndRemoved_data();
    void runValueWrittenAndRemoved();
    void switchingOffTwiceIsNoError();

private:
    // The Run value found before any test ran, or nullopt when there was none; cleanupTestCase
    // puts it back from here.
    std::optional<QString> m_before;
};

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::optional<QString> runValue()
{
    // The buffer holds 1024 wide characters. A missing value, a value that is not REG_SZ, or one
    // too long for the buffer all fail the call and read as nullopt.
    wchar_t data[1024] = {};
    // RegGetValueW counts in bytes, not characters: 1024 wide characters are 2048 bytes.
    DWORD bytes = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"cardsuite", RRF_RT_REG_SZ, nullptr, data, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return QString::fromWCharArray(data);
}

} // namespace

void tst_win_autostart::initTestCase()
{
    m_before = runValue();
}

void tst_win_autostart::cleanupTestCase()
{
    // A value from before the tests is written back as it was found. Otherwise autostart is
    // switched off, so nothing the tests wrote stays behind.
    if (m_before) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            // The size includes the terminating zero: a 10-character path is written as (10 + 1) *
            // 2 = 22 bytes.
            RegSetValueExW(key, L"cardsuite", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_before->utf16()),
                           DWORD((m_before->size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    } else {
        // No program path is passed here; the last test also switches off with an empty path.
        Autostart::setEnabled(false, {});
    }
}

void tst_win_autostart::runValueWrittenAndRemoved_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("command");
    // Unquoted, Explorer would run "C:\Program" with the rest as arguments.
    QTest::newRow("a path with spaces is quoted") << "C:/Program Files/cardsuite/cardsuite.exe"
                                                  << "\"C:\\Program Files\\cardsuite\\cardsuite.exe\"";
    // The expected command has native backslashes, so forward slashes in the program path must
    // come out turned.
    QTest::newRow("a plain path is quoted too") << "C:/cardsuite/cardsuite.exe"
                                                << "\"C:\\cardsuite\\cardsuite.exe\"";
    QTest::newRow("a path beyond Latin-1") << QStringLiteral("C:/Users/\u674e\u660e/cardsuite.exe")
                                           << QStringLiteral("\"C:\\Users\\\u674e\u660e\\cardsuite.exe\"");
}

void tst_win_autostart::runValueWrittenAndRemoved()
{
    QFETCH(QString, program);
    QFETCH(QString, command);
    QString error;
    QVERIFY2(Autostart::setEnabled(true, program, &error), qPrintable(error));
    QVERIFY(Autostart::isEnabled());
    QCOMPARE(runValue(), std::optional<QString>(command));
    QVERIFY2(Autostart::setEnabled(false, program, &error), qPrintable(error));
    QVERIFY(!Autostart::isEnabled());
    // An empty optional means the value itself is deleted, not only emptied.
    QCOMPARE(runValue(), std::optional<QString>());
}

void tst_win_autostart::switchingOffTwiceIsNoError()
{
    QString error;
    // This call may find autostart already off; the second call checks that repeating it is no
    // error.
    QVERIFY(Autostart::setEnabled(false, {}, &error));
    QVERIFY2(Autostart::setEnabled(false, {}, &error), qPrintable(error));
    QVERIFY(!Autostart::isEnabled());
}

QTEST_GUILESS_MAIN(tst_win_autostart)
#include "tst_win_autostart.moc"
