#include "AppSettings.h"
#include "E2eCard.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "PageTestSupport.h"
#include "ProgramCardRelease.h"
#include "SMS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

// The SMS settings page: the service centre and validity read from the card simulator and written back,
// the switches stored, a refused write said rather than hidden.
class tst_smspage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void validityMapping_data();
    void validityMapping();
    void opensWithTheCardsValues();
    void saveStoresAndWritesBack();
    void malformedServiceCentreIsRefused();
    void withoutACardTheSettingsAreSavedAndTheFailureSaid();

private:
    template <typename T> T* child(const char* name) { return requiredChild<T>(m_page.get(), name); }
    void open(bool withCard)
    {
        if (withCard)
            QVERIFY(m_card->start("[card]\nimsi = 699680123456789\nsmsc = +69968000100\n"));
        m_page = std::make_unique<SMS>();
        m_page->load(m_settings);
        waitIdle();
    }
    void waitIdle()
    {
        QVERIFY(QTest::qWaitFor([this] { return !m_page->isBusy(); }, 20000));
    }
    void save()
    {
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>("saveBtn"), Qt::LeftButton);
        waitIdle();
    }

    std::unique_ptr<E2eCard> m_card;
    AppSettings m_settings;
    std::unique_ptr<SMS> m_page;
};

void tst_smspage::init()
{
    m_card = std::make_unique<E2eCard>();
    MessageBox::answeredBoxes().clear();
    m_settings = AppSettings{};
    m_settings.LangID = LangEnglish;
    setAppSettings(&m_settings);
}

void tst_smspage::cleanup()
{
    m_page.reset();
    m_card.reset();
    setAppSettings(nullptr);
}

void tst_smspage::validityMapping_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("index");
    QTest::newRow("0 (5 minutes) reads as none, as the design maps it") << 0 << -1;
    QTest::newRow("first bound") << 1 << 0;
    QTest::newRow("30 minutes") << 5 << 0;
    QTest::newRow("35 minutes") << 6 << 1;
    QTest::newRow("12 hours") << 143 << 1;
    QTest::newRow("12 hours 30") << 144 << 2;
    QTest::newRow("24 hours") << 167 << 2;
    QTest::newRow("2 days") << 168 << 3;
    QTest::newRow("63 weeks") << 255 << 3;
}

void tst_smspage::validityMapping()
{
    QFETCH(int, value);
    QFETCH(int, index);
    QCOMPARE(SMS::indexOfValidity(value), index);
    if (index >= 0) // what an item writes reads back as the same item
        QCOMPARE(SMS::indexOfValidity(SMS::validityOfIndex(index)), index);
}

void tst_smspage::opensWithTheCardsValues()
{
    m_settings.SMSServiceTxt = QStringLiteral("+1000");
    m_settings.SMSDate = 2;
    m_settings.SaveCard = 1;
    open(true);
    QCOMPARE(child<QLineEdit>("SMSserverTxt")->text(), QStringLiteral("+69968000100"));
    QVERIFY(child<QLineEdit>("SMSserverTxt")->isEnabled());
    QCOMPARE(child<QComboBox>("SMStimeLIST")->currentIndex(), 2); // the library carries none yet: the stored one
    QCOMPARE(child<QComboBox>("SMStimeLIST")->itemText(0), QStringLiteral("30 minutes"));
    QVERIFY(child<QRadioButton>("saveSIMRAD")->isChecked());
}

void tst_smspage::saveStoresAndWritesBack()
{
    open(true);
    QSignalSpy written(m_page.get(), &SMS::writeINI);
    child<QLineEdit>("SMSserverTxt")->setText("+69968000999");
    child<QComboBox>("SMStimeLIST")->setCurrentIndex(1);
    child<QCheckBox>("reportStatCHK")->setChecked(true);
    child<QCheckBox>("playSoundCHK")->setChecked(false);
    save();
    QCOMPARE(written.size(), 1);
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{"LinkDesk|Saved"});
    QCOMPARE(m_settings.SMSServiceTxt, QStringLiteral("+69968000999"));
    QCOMPARE(m_settings.SMSDate, 1);
    QCOMPARE(m_settings.reportStat, 1);
    QCOMPARE(m_settings.PlayMusic, 0);
    QCOMPARE(m_settings.PlayMedia, 0); // as loaded from the record
    QCOMPARE(m_settings.SaveCard, 0);
    // The card holds the new centre and the library the new validity: a page opened afresh shows both.
    m_settings.SMSDate = 3;
    m_page->load(m_settings);
    waitIdle();
    QCOMPARE(child<QLineEdit>("SMSserverTxt")->text(), QStringLiteral("+69968000999"));
    QCOMPARE(child<QComboBox>("SMStimeLIST")->currentIndex(), 1);
    QFile log(m_card->filePath("logs.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("delivery reports turned on")));
}

void tst_smspage::malformedServiceCentreIsRefused()
{
    open(true);
    QSignalSpy written(m_page.get(), &SMS::writeINI);
    child<QLineEdit>("SMSserverTxt")->setText("+69x");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("saveBtn"), Qt::LeftButton);
    QCOMPARE(written.size(), 0);
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{"LinkDesk|" + langText(Lang::ServiceCentreFormat, LangEnglish)});
}

void tst_smspage::withoutACardTheSettingsAreSavedAndTheFailureSaid()
{
    qputenv("CARDSUITE_CONTROL_PORT", "/nonexistent/tty");
    open(false);
    qunsetenv("CARDSUITE_CONTROL_PORT");
    QVERIFY(!child<QLineEdit>("SMSserverTxt")->isEnabled());
    QVERIFY(!child<QLabel>("smsNoteLab")->text().isEmpty());
    child<QCheckBox>("reportStatCHK")->setChecked(false);
    child<QRadioButton>("saveSIMRAD")->setChecked(true);
    save();
    QCOMPARE(m_settings.SaveCard, 1);
    QCOMPARE(MessageBox::answeredBoxes().size(), 1);
    QVERIFY(MessageBox::answeredBoxes().at(0).startsWith("LinkDesk|Saved\n"));
}

QTEST_MAIN(tst_smspage)
#include "tst_smspage.moc"
