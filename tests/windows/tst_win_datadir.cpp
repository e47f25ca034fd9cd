// links: cardsuite_core
#include "DataDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The data folder on Windows: %CARDSUITE_HOME% when set, else "cardsuite" in the roaming application data
// (%APPDATA%); entering it makes it when missing and makes it the working folder.
class tst_win_datadir : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void folderFollowsTheEnvironment_data();
    void folderFollowsTheEnvironment();
    void unusableFolderIsRefusedWithItsName();

private:
    QString m_startFolder;
    QByteArray m_appData;
    QByteArray m_home;
};

void tst_win_datadir::init()
{
    m_startFolder = QDir::currentPath();
    m_appData = qgetenv("APPDATA");
    m_home = qgetenv("CARDSUITE_HOME");
}

void tst_win_datadir::cleanup()
{
    QDir::setCurrent(m_startFolder); // a QTemporaryDir cannot go while it is the working folder
    qputenv("APPDATA", m_appData);
    if (m_home.isEmpty())
        qunsetenv("CARDSUITE_HOME");
    else
        qputenv("CARDSUITE_HOME", m_home);
}

void tst_win_datadir::folderFollowsTheEnvironment_data()
{
    QTest::addColumn<QString>("appData"); // below the test's folder; empty: not set
    QTest::addColumn<QString>("home");    // the same for CARDSUITE_HOME
    QTest::addColumn<QString>("expected");
    QTest::newRow("in the roaming application data") << "Roaming" << QString() << "Roaming/cardsuite";
    QTest::newRow("made with the folders above it") << "new/Roaming" << QString() << "new/Roaming/cardsuite";
    QTest::newRow("CARDSUITE_HOME wins over APPDATA") << "Roaming"
                                                      << "portable"
                                                      << "portable";
}

void tst_win_datadir::folderFollowsTheEnvironment()
{
    QFETCH(QString, appData);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    QTemporaryDir root;
    // The environment holds native paths, as Windows sets them.
    qputenv("APPDATA", QDir::toNativeSeparators(root.filePath(appData)).toLocal8Bit());
    if (home.isEmpty())
        qunsetenv("CARDSUITE_HOME");
    else
        qputenv("CARDSUITE_HOME", QDir::toNativeSeparators(root.filePath(home)).toLocal8Bit());
    const QString want = QDir::cleanPath(root.filePath(expected));
    QCOMPARE(QDir::cleanPath(dataDirectory()), want);
    QString error;
    QVERIFY2(enterDataDirectory(&error), qPrintable(error));
    QCOMPARE(QDir::cleanPath(QDir::currentPath()).toLower(), want.toLower());
    QVERIFY(workingDirectoryWritable(&error));
    QVERIFY(QDir::setCurrent(m_startFolder)); // Windows removes no folder that is a working folder
}

// A file where the folder should be: start-up is told, with the folder's name, and nothing is changed.
void tst_win_datadir::unusableFolderIsRefusedWithItsName()
{
    QTemporaryDir root;
    QFile blocker(root.filePath(QStringLiteral("Roaming")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qunsetenv("CARDSUITE_HOME");
    qputenv("APPDATA", QDir::toNativeSeparators(blocker.fileName()).toLocal8Bit());
    QString error;
    QVERIFY(!enterDataDirectory(&error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(blocker.fileName() + QStringLiteral("/cardsuite"))),
             qPrintable(error));
    QCOMPARE(QDir::currentPath(), m_startFolder);
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
}

QTEST_GUILESS_MAIN(tst_win_datadir)
#include "tst_win_datadir.moc"
