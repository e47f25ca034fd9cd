#include "connectingDlg.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardThread.h"
#include "ConnectionFlag.h"
#include "DevResultText.h"
#include "LangTable.h"
#include "Log.h"
#include "Picture.h"
#include "ProfileStore.h"
#include "ui_connectingDlg.h"

#include <QTimer>

#include <string>

connectingDlg::connectingDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::connectingDlg>())
{
    ui->setupUi(this);
    ui->label->setPixmap(QPixmap::fromImage(loadPicture(QStringLiteral(":/images/netconnected.jpg"))));
    ui->lbShow->setWordWrap(true);
    ui->pbRedial->setText(langText(Lang::Multiplex));
    ui->pbCannel->setText(langText(Lang::Cancel));
    connect(ui->pbRedial, &QPushButton::clicked, this, &connectingDlg::netDial);
    connect(ui->pbCannel, &QPushButton::clicked, this, &connectingDlg::cancelDial);
}

connectingDlg::~connectingDlg() = default;

// The card library's words for why it failed, in the interface language.
QString connectingDlg::reasonText(int result) const
{
    const AppSettings* settings = appSettings();
    return devResultText(result, settings ? settings->LangID : LangSimplified);
}

// Command 23 with the dial record: the entry name and number are fixed, the texts live until the card
// thread is done with them.
void connectingDlg::dialCommand(int operation, std::function<void(int)> done)
{
    CardThread::instance().run(
        this,
        [operation, cancelled = m_cancelled] {
            if (operation == DEV_DIAL_HANGUP)
                return Card::instance().hangUp();
            if (cancelled->load())
                return int(DEV_ERR_CANCELLED);
            // The profile is read at each dial: the profile page may have changed it since the last one.
            const ConnectionProfile profile = ProfileStore(QString::fromLatin1(ProfileFile)).dialProfile();
            return Card::instance().dial(profile, QStringLiteral("*99#"));
        },
        std::move(done));
}

void connectingDlg::netDial()
{
    show();
    if (m_busy)
        return;
    m_busy = true;
    m_dialling = true;
    m_cancelled->store(false);
    setWindowTitle(langText(Lang::Dialing));
    ui->lbShow->setText(langText(Lang::Connecting));
    ui->pbRedial->hide();
    // A card that does not answer holds a dial for its whole deadline: the user may give up at any time.
    ui->pbCannel->show();
    ui->pbCannel->setEnabled(true);
    QTimer::singleShot(StepMs, this, &connectingDlg::realdial);
}

void connectingDlg::cancelDial()
{
    if (!m_dialling || m_cancelled->load())
        return;
    writeLog(QStringLiteral("dial cancelled"));
    m_cancelled->store(true);
    Card::instance().cancel(false);
}

void connectingDlg::realdial()
{
    if (m_cancelled->load()) {
        m_busy = m_dialling = false;
        return;
    }
    writeLog(QStringLiteral("into real dial\r\n"));
    dialCommand(DEV_DIAL_CONNECT, [this](int result) {
        m_dialling = false;
        m_lastResult = result;
        if (m_cancelled->load()) {
            m_busy = false;
            // The link came up just before the cancel reached it: the user asked for no connection.
            if (result == DEV_OK)
                dialCommand(DEV_DIAL_HANGUP, [](int) {});
            return;
        }
        if (result == DEV_OK) {
            connectionFlag() = true;
            emit connectionChanged(true);
            QTimer::singleShot(StepMs, this, &connectingDlg::showok);
        } else {
            writeLog(QStringLiteral("dial failed: ") + devResultText(result, LangEnglish));
            QTimer::singleShot(StepMs, this, &connectingDlg::showfail);
        }
    });
}

void connectingDlg::showok()
{
    writeLog(QStringLiteral("into show ok"));
    ui->pbCannel->hide();
    ui->lbShow->setText(langText(Lang::ConnectOK));
    m_busy = false;
    QTimer::singleShot(StepMs, this, &QDialog::close);
}

void connectingDlg::showfail()
{
    writeLog(QStringLiteral("into show fail"));
    ui->lbShow->setText(langText(Lang::ConnectFail) + QLatin1Char('\n') + reasonText(m_lastResult));
    ui->pbRedial->show();
    ui->pbCannel->show();
    ui->pbRedial->setEnabled(true);
    ui->pbCannel->setEnabled(true);
    m_busy = false;
}

void connectingDlg::disDial()
{
    if (m_busy) {
        show();
        return;
    }
    m_busy = true;
    QTimer::singleShot(StepMs, this, &connectingDlg::realdisDial);
    setWindowTitle(langText(Lang::Disconnect));
    ui->pbRedial->hide();
    ui->pbCannel->hide();
    ui->lbShow->setText(langText(Lang::Disconnecting));
    show();
}

void connectingDlg::realdisDial()
{
    dialCommand(DEV_DIAL_HANGUP, [this](int result) {
        m_busy = false;
        if (result != DEV_OK) {
            writeLog(QStringLiteral("hang-up failed: ") + devResultText(result, LangEnglish));
            ui->lbShow->setText(langText(Lang::DisconnectFail) + QLatin1Char('\n') + reasonText(result));
            ui->pbCannel->show(); // the connection still stands; the user may close this and try again
            return;
        }
        ui->lbShow->setText(langText(Lang::DisconnectOK));
        connectionFlag() = false;
        emit connectionChanged(false);
        QTimer::singleShot(StepMs, this, &QDialog::close);
    });
}
