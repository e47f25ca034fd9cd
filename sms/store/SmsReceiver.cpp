#include "SmsReceiver.h"

#include "AppSettings.h"
#include "CardApi.h"
#include "CardThread.h"
#include "DevText.h"
#include "LangTable.h"
#include "Log.h"
#include "SmsCodes.h"
#include "devcommand.h"

#include <QDateTime>

namespace {

QString messageKey(const DevMessageRecord& r)
{
    return devText(r.number) + QLatin1Char('\x1f') + devText(r.time) + QLatin1Char('\x1f') + devText(r.text);
}

// TP-Status of 3GPP TS 23.040 9.2.3.15: below 32 the message was delivered, 32 to 63 the centre is still
// trying, 64 and above it gave up.
QString reportText(int status)
{
    if (status < 32)
        return langText(Lang::SmsDelivered);
    if (status < 64)
        return langText(Lang::SmsDeliveryPending);
    return langText(Lang::SmsDeliveryFailed);
}

void storeReport(SmsStore& store, int reference, int status, ArrivalReport* report)
{
    const auto id = store.markReported(reference);
    if (!id)
        return; // a report for a message this program did not send, or sent before the store knew it
    const auto sent = store.byId(*id);
    SmsRecord r{0,
                SmsState::Read,
                sent ? sent->number : QString(),
                reportText(status),
                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                SmsBox::Report,
                false,
                reference};
    report->reportedIds.append(*id);
    if (store.add(r))
        report->reports.append(r);
}

} // namespace

SmsReceiver::SmsReceiver(const QString& storePath, QObject* parent) : QObject(parent), m_storePath(storePath)
{
    qRegisterMetaType<ArrivalReport>();
}

bool SmsReceiver::saveLocal() const
{
    if (m_localOverride >= 0)
        return m_localOverride == 1;
    const AppSettings* settings = appSettings();
    return !settings || settings->SaveCard == 0;
}

void SmsReceiver::startSafetyNet(int ms)
{
    if (!m_safetyNet) {
        m_safetyNet = new QTimer(this);
        m_safetyNet->setObjectName(QStringLiteral("smsSafetyNet"));
        connect(m_safetyNet, &QTimer::timeout, this, &SmsReceiver::checkAll);
    }
    m_safetyNet->start(ms);
}

void SmsReceiver::stopSafetyNet()
{
    if (m_safetyNet)
        m_safetyNet->stop();
}

void SmsReceiver::checkAll()
{
    start(true);
}

void SmsReceiver::checkNotifications()
{
    start(false);
}

// One look at a time: a slow card does not pile them up, and a request made meanwhile is not lost.
void SmsReceiver::start(bool force)
{
    if (m_busy) {
        m_again = true;
        m_againForce = m_againForce || force;
        return;
    }
    m_busy = true;
    auto report = std::make_shared<ArrivalReport>();
    const bool local = saveLocal();
    const QString path = m_storePath;
    auto seen = m_seen;
    CardThread::instance().run(
        this,
        [report, force, local, path, seen] {
            *report = look(force, local, path, seen.get());
            return report->result;
        },
        [this, report](int) {
            m_busy = false;
            if (report->cardRead)
                m_listing = report->onCard;
            emit looked(*report);
            if (m_again) {
                const bool again = m_againForce;
                m_again = false;
                m_againForce = false;
                start(again);
            }
        });
}

ArrivalReport SmsReceiver::look(bool force, bool local, const QString& storePath, QSet<QString>* seen)
{
    ArrivalReport report;
    DevNotificationRecord notes{0, 0, -1, -1};
    const int noted = cardApi().read(DEV_READ_NOTIFICATIONS, &notes, nullptr);
    if (noted != DEV_OK && !force) {
        report.result = noted;
        return report;
    }
    SmsStore store(storePath);
    if (notes.statusReports > 0 && notes.lastReportReference >= 0) {
        if (store.open())
            storeReport(store, notes.lastReportReference, notes.lastReportStatus, &report);
        else
            report.storeError = store.lastError();
    }
    if (!force && notes.newMessages <= 0)
        return report;

    // An announcement in local mode reads only the messages announced, each by its index; the whole storage
    // is read when asked to (the card became ready, the safety net) and in SIM mode, where the card's
    // listing is what the window shows.
    const bool whole = force || !local;
    DevMessageRecord* records = nullptr;
    int count = 0;
    report.result = cardApi().read(whole ? int(DEV_READ_MESSAGES) : int(DEV_READ_ANNOUNCED_MESSAGES), &records, &count);
    if (report.result != DEV_OK)
        return report;
    report.cardRead = whole;
    for (int i = 0; i < count && records; ++i) {
        const DevMessageRecord& r = records[i];
        const CardMessage copy{r.word0, r.word1, r.status, devText(r.number), devText(r.text), devText(r.time)};
        const bool received = r.status == SmsState::Unread || r.status == SmsState::Read;
        if (!received || (!local && r.status != SmsState::Unread)) {
            report.onCard.append(copy);
            continue;
        }
        if (!local) {
            if (!seen->contains(messageKey(r))) {
                seen->insert(messageKey(r));
                ++report.newOnCard;
            }
            report.onCard.append(copy);
            continue;
        }
        const QString key = SmsStore::messageKey(copy.number, copy.time, copy.text);
        if (seen->contains(messageKey(r)) || !store.open() || store.isKnownCardMessage(key)) {
            if (!store.isOpen())
                report.storeError = store.lastError();
            report.onCard.append(copy); // taken in before (only its delete failed), or the store is away
            continue;
        }
        SmsRecord stored{0, r.status, copy.number, copy.text, copy.time, SmsBox::Inbox, false, -1};
        if (!store.add(stored)) {
            report.storeError = store.lastError();
            report.onCard.append(copy);
            continue;
        }
        if (!store.rememberCardMessages({key}))
            writeLog(LogLevel::Warning, QStringLiteral("sms: message %1 stored, not remembered").arg(r.word0));
        report.stored.append(stored);
        // Stored first, deleted after: a failed delete leaves a copy on the card, never a loss.
        const int deleted = cardApi().write(DEV_WRITE_DELETE_MESSAGE, const_cast<DevMessageRecord*>(&r), 0);
        if (deleted != DEV_OK) {
            writeLog(QStringLiteral("sms: stored message %1 not deleted from the card (%2)").arg(r.word0).arg(deleted));
            seen->insert(messageKey(r));
            report.onCard.append(copy);
        }
    }
    return report;
}
