#include "SmsReceiver.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardThread.h"
#include "LangTable.h"
#include "Log.h"
#include "SmsCodes.h"

#include <QDateTime>

namespace {

QString messageKey(const CardMessage& m)
{
    return m.number + QLatin1Char('\x1f') + m.time + QLatin1Char('\x1f') + m.text;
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

void storeReport(SmsStore& store, const CardStatusReport& delivery, ArrivalReport* report)
{
    const int reference = delivery.reference;
    const int status = delivery.status;
    const auto id = store.markReported(reference, status, delivery.time);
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
                reference,
                SmsDelivery::NotAsked,
                {}};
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
        [report, force, local, path, seen, listing = m_listing] {
            *report = look(force, local, path, seen.get(), listing);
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

ArrivalReport SmsReceiver::look(bool force, bool local, const QString& storePath, QSet<QString>* seen,
                                const std::optional<QList<CardMessage>>& listing)
{
    ArrivalReport report;
    Card& card = Card::instance();
    const CardReply<CardArrivals> announced = card.arrivals();
    if (!announced.ok() && !force) {
        report.result = announced.result;
        return report;
    }
    SmsStore store(storePath);
    if (!announced.value.reports.isEmpty()) {
        if (store.open()) {
            for (const CardStatusReport& r : announced.value.reports)
                storeReport(store, r, &report);
        } else {
            report.storeError = store.lastError();
        }
    }
    if (!force && announced.value.messages.isEmpty())
        return report;

    // An announcement takes the messages announced, each read by its index; in SIM mode, where the card's
    // listing is what the window shows, they join the listing of the last look. The whole storage is read when
    // asked to (the card became ready, the safety net) and in SIM mode when no listing is known yet.
    QList<CardMessage> messages = announced.value.messages;
    if (!force && !local && listing) {
        QList<CardMessage> joined = *listing;
        for (const CardMessage& m : std::as_const(messages)) {
            joined.removeIf(
                [&m](const CardMessage& old) { return old.storage == m.storage && old.index() == m.index(); });
            joined.append(m);
        }
        messages = joined;
        report.cardRead = true;
    } else if (force || !local) {
        const CardReply<QList<CardMessage>> read = card.messages();
        report.result = read.result;
        if (!read.ok())
            return report;
        messages = read.value;
        report.cardRead = true;
    }
    for (const CardMessage& m : std::as_const(messages))
        take(card, m, local, store, seen, &report);
    return report;
}

// One message of the card: in local mode a received one goes into the store and then off the card; what stays
// on the card is listed in the report.
void SmsReceiver::take(Card& card, const CardMessage& m, bool local, SmsStore& store, QSet<QString>* seen,
                       ArrivalReport* report)
{
    const int state = static_cast<int>(m.state);
    const bool received = m.state == CardMessageState::Unread || m.state == CardMessageState::Read;
    if (!received || (!local && m.state != CardMessageState::Unread)) {
        report->onCard.append(m);
        return;
    }
    if (!local) {
        if (!seen->contains(messageKey(m))) {
            seen->insert(messageKey(m));
            ++report->newOnCard;
        }
        report->onCard.append(m);
        return;
    }
    const QString key = SmsStore::messageKey(m.number, m.time, m.text);
    if (seen->contains(messageKey(m)) || !store.open() || store.isKnownCardMessage(key)) {
        if (!store.isOpen())
            report->storeError = store.lastError();
        report->onCard.append(m); // taken in before (only its delete failed), or the store is away
        return;
    }
    SmsRecord stored{0, state, m.number, m.text, m.time, SmsBox::Inbox, false, -1, SmsDelivery::NotAsked, {}};
    if (!store.add(stored)) {
        report->storeError = store.lastError();
        report->onCard.append(m);
        return;
    }
    if (!store.rememberCardMessages({key}))
        writeLog(LogLevel::Warning, QStringLiteral("sms: message %1 stored, not remembered").arg(m.index()));
    report->stored.append(stored);
    // Stored first, deleted after: a failed delete leaves a copy on the card, never a loss.
    const int deleted = card.deleteMessage(m);
    if (deleted != DEV_OK) {
        writeLog(QStringLiteral("sms: stored message %1 not deleted from the card (%2)").arg(m.index()).arg(deleted));
        seen->insert(messageKey(m));
        report->onCard.append(m);
    }
}
