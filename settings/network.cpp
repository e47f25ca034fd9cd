/*
 * Runs the network page: reading the current registration, registering automatically or on a typed
 * network ID with an optional frequency band, scanning the networks around, and keeping a history
 * of the networks registered on. Every card call goes through CardThread::instance().run with a
 * work lambda and a result lambda, and state the two share sits in a shared_ptr. m_busy, set
 * through setBusy, stops a second registration, read or scan from starting while one is under way;
 * each path ends by emitting cardDone. The last successful scan stays in m_lastScan, so a language
 * change can rebuild the list and a registration can look up the network's name.
 */
#include "network.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardTerms.h"
#include "CardThread.h"
#include "DevResultText.h"
#include "LangTable.h"
#include "Log.h"
#include "MessageBox.h"

#include <QBrush>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardItemModel>

namespace {

// Sets the Qt object name and hands the widget back, so the constructor's initialiser list can
// create, name and store each widget in one expression.
template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Accepts only a run of 5 or 6 decimal digits: "12345" and "123456" pass, while "1234", "1234567"
// and "12a45" fail.
bool isNetworkId(const QString& text)
{
    // Checking the length first also rejects an empty string before the loop runs.
    if (text.size() < 5 || text.size() > 6)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Custom item roles: each list row keeps the network ID and its scan state beside its display
// text, so a click can read the ID without parsing the text.
constexpr int kNumericRole = Qt::UserRole + 1;
constexpr int kStateRole = Qt::UserRole + 2;
// The history holds at most this many entries; rememberNetwork drops the oldest beyond it.
constexpr int kHistoryLength = 10;
const QString kHistoryKey = QStringLiteral("NetWork/History");

// Why the card refused a registration, in the user's language. A network the SIM may not use answers
// +CME ERROR 32 ("network not allowed, emergency calls only") or, on many cards, 3 ("operation not allowed");
// 30 is no network service, 31 a network time-out (3GPP TS 27.007, 9.2).
QString registrationFailure(int result)
{
    switch (result) {
    case DEV_CME_EMERGENCY_ONLY:
    case DEV_CME_NOT_ALLOWED:
        return langText(Lang::NetRegForbidden);
    case DEV_CME_NO_NETWORK:
        return langText(Lang::NetRegNoService);
    case DEV_CME_NETWORK_TIMEOUT:
    case DEV_ERR_TIMEOUT:
        return langText(Lang::NetRegTimeout);
    // Any other result gets the general device-result text in the current language.
    default:
        return devResultText(result, currentLangId());
    }
}

} // namespace

// Reads the list on every call, so it always shows what rememberNetwork last wrote.
QStringList networkHistory()
{
    return QSettings(QString::fromLatin1(AppSettingFile), QSettings::IniFormat).value(kHistoryKey).toStringList();
}

network::network(QWidget* parent)
    : SettingsPageWidget(parent), m_regGB(named(new QGroupBox(this), "netRegGB")),
      m_auto(named(new QRadioButton(m_regGB), "autoRAD")), m_hand(named(new QRadioButton(m_regGB), "handRAD")),
      m_reg(named(new QPushButton(m_regGB), "regBtn")), m_idLab(named(new QLabel(m_regGB), "IDLab")),
      m_pinDLab(named(new QLabel(m_regGB), "PinDLab")), m_id(named(new QLineEdit(m_regGB), "netIDTxt")),
      m_pindian(named(new QLineEdit(m_regGB), "pindianTxt")), m_regState(named(new QLabel(m_regGB), "regStateLab")),
      m_serchGB(named(new QGroupBox(this), "serchGB")), m_serch(named(new QPushButton(m_serchGB), "serchBtn")),
      m_lishi(named(new QPushButton(m_serchGB), "lishiBtn")), m_cancel(named(new QPushButton(m_serchGB), "cancelBtn")),
      m_progress(named(new QProgressBar(m_serchGB), "scanProgress")),
      m_scanNote(named(new QLabel(m_serchGB), "scanNoteLab")), m_list(named(new QListView(m_serchGB), "serviceList")),
      m_model(new QStandardItemModel(this))
{
    // The page uses fixed geometry: every widget is placed by absolute coordinates inside its
    // group box.
    setObjectName(QStringLiteral("network"));
    m_regGB->setGeometry(10, 30, 530, 130);
    m_auto->setGeometry(15, 25, 120, 24);
    m_hand->setGeometry(140, 25, 120, 24);
    m_reg->setGeometry(420, 22, 95, 28);
    m_idLab->setGeometry(15, 60, 90, 24);
    m_id->setGeometry(110, 58, 125, 26);
    m_pinDLab->setGeometry(250, 60, 112, 24); // room for "Frequency band"
    m_pindian->setGeometry(365, 58, 110, 26);
    m_regState->setGeometry(15, 96, 500, 24);
    m_serchGB->setGeometry(10, 168, 530, 215);
    m_serch->setGeometry(15, 24, 95, 28);
    m_lishi->setGeometry(120, 24, 95, 28);
    m_cancel->setGeometry(225, 24, 95, 28);
    m_progress->setGeometry(330, 28, 185, 20);
    m_scanNote->setGeometry(15, 56, 500, 22);
    m_list->setGeometry(15, 80, 500, 125);
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAccessibleName(QStringLiteral("networks"));
    m_progress->setRange(0, 0); // the card tells nothing of its progress: a busy bar
    m_progress->hide();
    m_cancel->hide();

    connect(m_hand, &QRadioButton::clicked, this, &network::on_handRAD_clicked);
    connect(m_auto, &QRadioButton::clicked, this, &network::on_autoRAD_clicked);
    connect(m_reg, &QPushButton::clicked, this, &network::on_regBtn_clicked);
    connect(m_serch, &QPushButton::clicked, this, &network::on_serchBtn_clicked);
    connect(m_cancel, &QPushButton::clicked, this, &network::on_cancelBtn_clicked);
    connect(m_lishi, &QPushButton::clicked, this, &network::on_lishiBtn_clicked);
    connect(m_list, &QListView::clicked, this, &network::on_serviceList_clicked);

    m_auto->setChecked(true);
    // Matches the checked automatic button, so the ID and frequency fields start disabled.
    setManual(false);
    retranslate();
}

void network::retranslate()
{
    titleLabel()->setText(QStringLiteral("       ") + langText(Lang::Network));
    m_regGB->setTitle(langText(Lang::RegisterNetwork));
    m_auto->setText(langText(Lang::Auto));
    m_hand->setText(langText(Lang::Hand));
    m_reg->setText(langText(Lang::Register));
    m_idLab->setText(langText(Lang::IDOfNetWork));
    m_pinDLab->setText(langText(Lang::PinDian));
    m_serchGB->setTitle(langText(Lang::SerchNetwork));
    m_serch->setText(langText(Lang::Serch));
    m_lishi->setText(langText(Lang::History));
    m_cancel->setText(langText(Lang::Cancel));
    // After a language change, the rows of the last successful scan are rebuilt so that their
    // state words switch language too.
    if (!m_lastScan.isEmpty())
        showScan(DEV_OK, m_lastScan);
}

void network::load(AppSettings&)
{
    // The settings record is not used here; the page shows the card's live registration instead.
    readRegistration();
}

// Automatic registration needs no fields; Register then hands the choice back to the card.
void network::setManual(bool manual)
{
    m_id->setEnabled(manual);
    m_pindian->setEnabled(manual);
}

void network::on_handRAD_clicked()
{
    setManual(true);
}

void network::on_autoRAD_clicked()
{
    setManual(false);
}

void network::setBusy(bool busy)
{
    m_busy = busy;
    // Turning off Register and Search while busy matches the m_busy checks at the top of each
    // handler.
    m_reg->setEnabled(!busy);
    m_serch->setEnabled(!busy);
}

QString network::technologyName(int act)
{
    return accessTechnologyName(act);
}

QString network::stateText(int state) const
{
    // The cases follow the ScannedNetwork state codes; 0 and any value outside 1 to 3 read as
    // unknown.
    switch (state) {
    case 1:
        return langText(Lang::NetAvailable);
    case 2:
        return langText(Lang::NetCurrent);
    case 3:
        return langText(Lang::NetForbidden);
    default:
        return langText(Lang::NetUnknown);
    }
}

void network::readRegistration()
{
    // Skips the read if another card operation holds the page, so the two card calls never overlap
    // from here.
    if (m_busy)
        return;
    setBusy(true);
    struct Registered {
        int state = -1;
        int mode = -1;
        QString name;
    };
    // Shared between the work lambda and the result lambda, because the work fills it on the card
    // thread and the result reads it afterwards.
    auto reg = std::make_shared<Registered>();
    CardThread::instance().run(
        this,
        [reg] {
            const CardReply<CardRegistration> read = Card::instance().registration();
            if (read.ok()) {
                const CardRegistration& r = read.value;
                // The packet-domain state wins when it shows 1 or 5; otherwise the circuit state
                // is used. For example, packetState 2 with circuitState 1 gives state 1, which is
                // shown as registered.
                reg->state = r.packetState == 1 || r.packetState == 5 ? r.packetState : r.circuitState;
                reg->mode = r.selectionMode;
                reg->name = r.operatorName;
            }
            return read.result;
        },
        [this, reg](int rc) {
            setBusy(false);
            // The page counts as registered only when the read succeeded and the state is 1 or 5;
            // a read failure shows the device error instead of "not registered".
            const bool on = rc == DEV_OK && (reg->state == 1 || reg->state == 5);
            if (on) {
                const QString mode = langText(reg->mode == 1 ? Lang::NetModeManual : Lang::NetModeAuto);
                m_regState->setText(langText(Lang::NetRegistration).arg(reg->name, mode));
            } else {
                m_regState->setText(rc == DEV_OK ? langText(Lang::NetNotRegistered)
                                                 : devResultText(rc, currentLangId()));
            }
            emit cardDone();
        });
}

void network::box(const QString& text)
{
    MessageBox::information(this, langText(Lang::NetworkSettingsTitle), text);
}

void network::on_regBtn_clicked()
{
    if (m_busy)
        return;
    // Automatic mode ignores the ID and frequency fields and always reads the registration again
    // afterwards.
    if (m_auto->isChecked()) {
        setBusy(true);
        CardThread::instance().run(
            this, [] { return Card::instance().selectNetworkAutomatically(); },
            [this](int rc) {
                writeLog(rc == DEV_OK ? QStringLiteral("automatic registration set")
                                      : QStringLiteral("automatic registration could not be set"));
                setBusy(false);
                box(rc == DEV_OK ? langText(Lang::SettingApplied)
                                 : langText(Lang::SettingFailed) + u'\n' + registrationFailure(rc));
                readRegistration();
            });
        return;
    }
    const QString idText = m_id->text().trimmed();
    const QString freqText = m_pindian->text().trimmed();
    if (idText.isEmpty()) {
        box(langText(Lang::NetIdEmpty));
        return;
    }
    if (!isNetworkId(idText)) {
        box(langText(Lang::NetIdFormat));
        return;
    }
    bool freqOk = true;
    // An empty field sets freqOk to false, but the check below skips empty text. So "" is
    // accepted, "abc" and "-5" are refused, and "900" is accepted.
    const int frequency = freqText.toInt(&freqOk, 10);
    // The frequency is optional: most cards know no frequency lock, and registration works without one.
    if (!freqText.isEmpty() && (!freqOk || frequency < 0)) {
        box(langText(Lang::FrequencyFormat));
        return;
    }
    const int id = idText.toInt();
    setBusy(true);
    // The frequency step's result travels back to the GUI thread through this shared int. It keeps
    // DEV_OK when no frequency was given.
    auto freqResult = std::make_shared<int>(DEV_OK);
    const bool withFrequency = !freqText.isEmpty();
    CardThread::instance().run(
        this,
        [id, frequency, withFrequency, freqResult] {
            const int rc = Card::instance().selectNetwork(id);
            // The frequency is sent even when selectNetwork failed; its result is logged
            // separately.
            if (withFrequency)
                *freqResult = Card::instance().selectFrequency(frequency);
            return rc;
        },
        [this, idText, withFrequency, freqResult](int rc) {
            writeLog(rc == DEV_OK ? QStringLiteral("network ID set") : QStringLiteral("network ID could not be set"));
            if (withFrequency)
                writeLog(*freqResult == DEV_OK ? QStringLiteral("frequency band set")
                                               : QStringLiteral("frequency band could not be set"));
            // Busy is cleared before registered() runs, because readRegistration would otherwise
            // return early and the state label would not refresh.
            setBusy(false);
            // A failed network selection takes precedence. Only when it succeeded does the
            // frequency result decide: rc DEV_OK with a failed frequency step is still reported as
            // a failure.
            registered(rc != DEV_OK ? rc : *freqResult, idText);
            if (rc != DEV_OK)
                m_regState->setText(registrationFailure(rc));
        });
}

// Both steps must have worked for "applied": a refused network with an accepted frequency is a failure, and
// the box says why the step failed.
void network::registered(int result, const QString& id)
{
    const bool ok = result == DEV_OK;
    if (ok) {
        QString name;
        // Takes the name from the last scan when the ID appears there; with no scan, or no match,
        // the entry is stored as the bare ID.
        for (const ScannedNetwork& n : std::as_const(m_lastScan)) {
            if (n.numeric == id)
                name = n.name;
        }
        rememberNetwork(id, name);
    }
    box(ok ? langText(Lang::SettingApplied) : langText(Lang::SettingFailed) + u'\n' + registrationFailure(result));
    // On success the read emits cardDone itself when it finishes; on failure there is no read, so
    // the signal is emitted here.
    if (ok)
        readRegistration();
    else
        emit cardDone();
}

void network::rememberNetwork(const QString& numeric, const QString& name)
{
    QSettings ini(QString::fromLatin1(AppSettingFile), QSettings::IniFormat);
    QStringList history = ini.value(kHistoryKey).toStringList();
    // Entries take the form "ID name", or just "ID"; the first space-separated section is the key.
    const QString entry = name.isEmpty() ? numeric : numeric + u' ' + name;
    // Any older entry for the same ID is dropped, so it moves to the front. For example, ["12345
    // A", "23456"] and remembering "23456" named "B" gives ["23456 B", "12345 A"].
    history.removeIf([&numeric](const QString& e) { return e.section(u' ', 0, 0) == numeric; });
    history.prepend(entry);
    while (history.size() > kHistoryLength)
        history.removeLast();
    ini.setValue(kHistoryKey, history);
}

void network::on_serchBtn_clicked()
{
    if (m_busy)
        return;
    setBusy(true);
    // The list and m_lastScan are emptied up front, so a failed or cancelled scan leaves no stale
    // rows.
    m_model->clear();
    m_lastScan.clear();
    m_progress->show();
    m_cancel->show();
    m_cancel->setEnabled(true);
    m_scanNote->setText(langText(Lang::NetScanning));
    // A fresh flag for each scan. The work lambda and the result lambda hold their own copy, so a
    // cancel that comes late still reaches the scan it was meant for.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_scanCancelled = cancelled;
    auto found = std::make_shared<QList<ScannedNetwork>>();
    CardThread::instance().run(
        this,
        [found, cancelled] {
            // A cancel that lands before the card thread starts the work skips the scan entirely.
            if (*cancelled)
                return int(DEV_ERR_CANCELLED);
            const CardReply<QList<CardOperator>> scan = Card::instance().scanNetworks();
            for (const CardOperator& r : scan.value)
                found->append(
                    {r.state, r.longName.isEmpty() ? r.shortName : r.longName, r.numeric, r.accessTechnology});
            return scan.result;
        },
        [this, found, cancelled](int rc) {
            m_scanCancelled.reset();
            // A cancel that arrives while the scan runs is reported as cancelled, even when the
            // card went on to return a result.
            showScan(*cancelled ? int(DEV_ERR_CANCELLED) : rc, *found);
        });
}

void network::on_cancelBtn_clicked()
{
    // No scan is running once the result lambda has reset the flag, so a late click does nothing.
    if (!m_scanCancelled)
        return;
    *m_scanCancelled = true;
    m_cancel->setEnabled(false);
    // Sets the shared flag first, then asks the card to stop the command in progress.
    Card::instance().cancel(false);
}

void network::showScan(int result, const QList<ScannedNetwork>& networks)
{
    setBusy(false);
    m_progress->hide();
    m_cancel->hide();
    m_model->clear();
    if (result == DEV_ERR_CANCELLED) {
        m_scanNote->setText(langText(Lang::NetScanCancelled));
    } else if (result != DEV_OK) {
        m_scanNote->setText(langText(Lang::NetScanFailed).arg(devResultText(result, currentLangId())));
    } else {
        // Only a successful scan replaces m_lastScan; a failure keeps the previous one for
        // retranslate and registered().
        m_lastScan = networks;
        m_scanNote->setText(langText(Lang::NetScanDone).arg(networks.size()));
        for (const ScannedNetwork& n : networks) {
            const QString tech = technologyName(n.accessTechnology);
            QString text = QStringLiteral("%1  %2").arg(n.name, n.numeric);
            if (!tech.isEmpty())
                text += QStringLiteral("  ") + tech;
            text += QStringLiteral("  (%1)").arg(stateText(n.state));
            auto* item = new QStandardItem(text);
            item->setData(n.numeric, kNumericRole);
            item->setData(n.state, kStateRole);
            item->setToolTip(text);
            // Forbidden networks (state 3) are shown in red.
            if (n.state == 3)
                item->setForeground(QBrush(Qt::red));
            m_model->appendRow(item);
            // The network the card is on (state 2) goes into the history, so it stays there even
            // if it was never registered from this page.
            if (n.state == 2)
                rememberNetwork(n.numeric, n.name);
        }
    }
    emit cardDone();
}

void network::on_lishiBtn_clicked()
{
    const QStringList history = networkHistory();
    m_model->clear();
    if (history.isEmpty()) {
        m_scanNote->setText(langText(Lang::NetNoHistory));
        return;
    }
    m_scanNote->setText(langText(Lang::History));
    for (const QString& entry : history) {
        auto* item = new QStandardItem(entry);
        // History rows carry only the ID role, which is the text before the first space; they have
        // no state role.
        item->setData(entry.section(u' ', 0, 0), kNumericRole);
        m_model->appendRow(item);
    }
}

// A network of the list becomes the one to register on by hand.
void network::on_serviceList_clicked(const QModelIndex& index)
{
    const QString numeric = index.data(kNumericRole).toString();
    // Rows without an ID are ignored.
    if (numeric.isEmpty())
        return;
    m_id->setText(numeric);
    m_hand->setChecked(true);
    // Switching to manual enables the fields, as clicking the radio button would, so Register uses
    // the chosen ID.
    setManual(true);
}
