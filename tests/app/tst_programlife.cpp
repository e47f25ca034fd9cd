/*
 * Checks how the program starts and ends around its data: whether settings bytes count as sound
 * INI text, how a damaged settings file is set aside and replaced, how an unwritable data folder
 * is reported once with saving turned off, and how finishCardWork treats a link or a dial still
 * running on the card thread at exit. Each case runs in a fresh temporary current folder under a
 * Chinese locale, so new settings come out in Simplified Chinese. cleanup turns saving back on
 * because one case switches it off for the whole process.
 */
#include "AppSettings.h"
#include "CardThread.h"
#include "ConnectionFlag.h"
#include "FakeCard.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "ProcessState.h"
#include "ProgramLife.h"
#include "d_mainWindow.h"
#include "d_setINI.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

// A card whose dial takes as long as a silent card's and, if told so, ignores a cancel.
class SlowDialCard : public FakeCard
{
public:
    // Blocks the card thread until released or, when cancel is honoured, cancelled, polling every
    // 5 ms; every outcome returns DEV_ERR_CANCELLED.
    int dial(const ConnectionProfile& profile, const QString& number) override
    {
        FakeCard::dial(profile, number);
        // Set after the base call, so a test waiting on it knows the dial is under way.
        dialling = true;
        while (!release && !(cancelled && honoursCancel))
            QThread::msleep(5);
        return DEV_ERR_CANCELLED;
    }
    // Runs on another thread than dial, hence the atomics; endedLink is only ever or-ed, so a
    // later cancel without endLink cannot clear it.
    void cancel(bool endLink) override
    {
        cancelled = true;
        endedLink = endedLink || endLink;
    }

    std::atomic_bool dialling{false};
    std::atomic_bool cancelled{false};
    std::atomic_bool endedLink{false};
    std::atomic_bool release{false};
    // A plain bool: set before the dial starts and not changed while it runs.
    bool honoursCancel = true;
};

class tst_programlife : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void soundIniText_data();
    void soundIniText();
    void damagedSettingsFileIsKeptAndReplaced();
    void unwritableDataFolderSaysSoOnce();
    void exitHangsUpAStandingLink();
    void exitAbandonsADial();
    void exitDoesNotWaitForACardThatHoldsOn();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_programlife::init()
{
    // A new AppSetting.ini takes the locale's language; these cases expect the Simplified Chinese one.
    qunsetenv("LC_ALL");
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both are removed.
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "zh_CN.UTF-8");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    MessageBox::answeredBoxes().clear();
    // Clears process-wide state a previous case may have left set.
    connectionFlag() = false;
}

void tst_programlife::cleanup()
{
    // Runs even when a case fails midway, so an unwritable-folder case cannot leave saving off for
    // the next one.
    setSavingEnabled(true);
    // Leaves /proc in case a failing case left it current.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_programlife::soundIniText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("sound");
    QTest::newRow("groups, keys, comments, blank lines, CR LF")
        << QByteArray("; made on Windows\r\n[General]\r\nLangID=2\r\n\r\n[%U65B0%U5EFA]\r\nAPN=cmnet\r\n") << true;
    // An empty file counts as sound.
    QTest::newRow("an empty file") << QByteArray() << true;
    QTest::newRow("UTF-8 values") << QByteArray("[SMS]\nSMSServiceTxt=短信中心\n") << true;
    // The explicit length keeps the NUL bytes, which the char pointer constructor alone would stop
    // at.
    QTest::newRow("binary garbage") << QByteArray("\x7f"
                                                  "ELF\x02\x01\x01\x00\x00\x00",
                                                  10)
                                    << false;
    QTest::newRow("invalid UTF-8") << QByteArray("[General]\nLangID=\xff\xfe\n") << false;
    QTest::newRow("a line that is neither group nor key") << QByteArray("[General]\nhello world\n") << false;
    // The explicit length keeps the NUL inside the value.
    QTest::newRow("a NUL in a value") << QByteArray("[General]\nLangID=2\x00\n", 19) << false;
}

void tst_programlife::soundIniText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, sound);
    QCOMPARE(d_setINI::isSound(bytes), sound);
}

void tst_programlife::damagedSettingsFileIsKeptAndReplaced()
{
    // Explicit length 12 so the NUL and the bytes after it are part of the content compared after
    // the move.
    const QByteArray garbage("\x13\x37garbage\x00\x01\xff", 12);
    {
        QFile file(QString::fromLatin1(AppSettingFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    writeDefaultProfile(QString::fromLatin1(ProfileFile));
    // The damaged-settings box is answered Ok without a user.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    {
        d_mainWindow window;
        // Exactly one box was recorded, carrying the damaged-settings text in Simplified Chinese.
        QCOMPARE(MessageBox::answeredBoxes(),
                 QStringList{QStringLiteral("提示|") + langText(Lang::SettingsDamaged, LangSimplified)});
        // The replacement defaults take LangID 2 from the zh_CN locale.
        QCOMPARE(appSettings()->LangID, 2);
    }
    QFile aside(QStringLiteral("AppSetting.ini.damaged"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    // The damaged bytes are kept unchanged beside the new file.
    QCOMPARE(aside.readAll(), garbage);
    // A fresh file readable as INI now stands under the original name.
    QCOMPARE(QSettings(QStringLiteral("AppSetting.ini"), QSettings::IniFormat).value("General/LangID").toString(),
             QStringLiteral("2"));

    // Said once: the next start finds sound settings.
    MessageBox::answeredBoxes().clear();
    d_mainWindow again;
    QCOMPARE(MessageBox::answeredBoxes(), QStringList());
}

void tst_programlife::unwritableDataFolderSaysSoOnce()
{
    // /proc takes no new files, for root neither.
    QVERIFY(QDir::setCurrent(QStringLiteral("/proc")));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // One box naming the folder, and saving is disabled for the process.
    checkDataFolder();
    QCOMPARE(MessageBox::answeredBoxes().size(), 1);
    QVERIFY(MessageBox::answeredBoxes().first().contains(QStringLiteral("/proc")));
    QVERIFY(!savingEnabled());
    {
        // Neither a missing settings file nor any log line brings another box; the defaults are used.
        d_mainWindow window;
        QCOMPARE(MessageBox::answeredBoxes().size(), 1);
        QCOMPARE(appSettings()->LangID, 2);
        // With saving off, no log file was even attempted.
        QVERIFY(!QFile::exists(QStringLiteral("/proc/logs.txt")));
    }
    QCOMPARE(MessageBox::answeredBoxes().size(), 1);

    // In a folder that takes files nothing is said.
    setSavingEnabled(true);
    QVERIFY(QDir::setCurrent(m_dir->path()));
    MessageBox::answeredBoxes().clear();
    checkDataFolder();
    QVERIFY(MessageBox::answeredBoxes().isEmpty());
    QVERIFY(savingEnabled());
}

void tst_programlife::exitHangsUpAStandingLink()
{
    FakeCard card;
    connectionFlag() = true;
    QVERIFY(finishCardWork(CardWorkBoundMs));
    // With a link marked standing, finishing card work sends exactly one hangUp to the card.
    QCOMPARE(card.writes, QStringList{"hangUp"});
}

void tst_programlife::exitAbandonsADial()
{
    SlowDialCard card;
    // Starts the slow dial on the card thread; the result callback does nothing.
    CardThread::instance().run(
        this, [] { return Card::instance().dial(ConnectionProfile(), QStringLiteral("*99#")); }, [](int) {});
    QTRY_VERIFY(card.dialling);
    QElapsedTimer took;
    took.start();
    // finishCardWork cancels the running dial and returns true because the dial then ends.
    QVERIFY(finishCardWork(CardWorkBoundMs));
    QVERIFY(card.cancelled);
    // Under 500 ms: the dial's 5 ms poll sees the cancel at once, so the exit does not wait out
    // the bound.
    QVERIFY2(took.elapsed() < 500, qPrintable(QString::number(took.elapsed())));
}

void tst_programlife::exitDoesNotWaitForACardThatHoldsOn()
{
    SlowDialCard card;
    card.honoursCancel = false;
    CardThread::instance().run(
        this, [] { return Card::instance().dial(ConnectionProfile(), QStringLiteral("*99#")); }, [](int) {});
    QTRY_VERIFY(card.dialling);
    QElapsedTimer took;
    took.start();
    // The dial ignores cancel, so finishCardWork gives up after its bound and reports false.
    QVERIFY(!finishCardWork(CardWorkBoundMs));
    QVERIFY(took.elapsed() < 2000);
    QVERIFY(card.endedLink); // the link's pppd was ended from the leaving thread
    // Releasing the dial lets the card thread finish, so shutdown can stop it before the card is
    // destroyed.
    card.release = true;
    QVERIFY(CardThread::instance().shutdown());
}

QTEST_MAIN(tst_programlife)
#include "tst_programlife.moc"
