#pragma once

#include "SmsCodes.h"
#include "SmsStore.h"
#include "StandardTableModel.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>
#include <optional>

// What one look at the card found.
struct ArrivalReport {
    int result = 0;            // the card's answer to the read; 0 when the card was not read at all
    QList<SmsRecord> stored;   // new messages stored as unread inbox messages (and gone from the card)
    int newOnCard = 0;         // new unread messages left on the card (messages saved on the SIM)
    QList<CardMessage> onCard; // what the card holds after the look; valid when `cardRead`
    bool cardRead = false;
    QList<SmsRecord> reports;  // delivery reports stored in the report box
    QList<qint64> reportedIds; // sent messages those reports answer
    QString storeError;        // the store refused: the messages stay on the card
    // What is announced as new: the unread messages taken in, and those left on the card in SIM mode.
    int arrivals() const
    {
        int unread = newOnCard;
        for (const SmsRecord& r : stored)
            unread += r.state == SmsState::Unread ? 1 : 0;
        return unread;
    }
};

// Brings the messages that arrive on the card into the program. All card and store work runs on the card
// thread, one look at a time. A look reads the card's messages. In local mode (SaveCard 0) every received
// message the store has not taken in yet, read or unread, is stored in the inbox with the state it has on
// the card and only then deleted from the card, so the SIM never fills and nothing is lost when the store
// fails: a message the store refused (a full disk) is taken in at a later look, even when the card has
// marked it read meanwhile. The store remembers what it took in, so a message whose delete failed is not
// taken in twice. In SIM mode unread messages stay on the card and are announced once each. Delivery
// reports land in the report box and mark the sent message they answer.
class SmsReceiver : public QObject
{
    Q_OBJECT
public:
    explicit SmsReceiver(const QString& storePath, QObject* parent = nullptr);

    // Local mode unless the settings say SaveCard 1; tests set it.
    void setSaveLocal(bool local) { m_localOverride = local ? 1 : 0; }

    // What the last look that read the card found there, for a view made after it.
    bool hasCardListing() const { return m_listing.has_value(); }
    QList<CardMessage> cardListing() const { return m_listing.value_or(QList<CardMessage>()); }
    // The card went: what it held is no longer known.
    void forgetCard() { m_listing.reset(); }

    // A card that announces nothing still has its storage read this often, as a safety net.
    static constexpr int SafetyNetMs = 60000;
    // Reads the whole storage every `ms` from now on (again: the period starts anew); stopSafetyNet ends it.
    void startSafetyNet(int ms = SafetyNetMs);
    void stopSafetyNet();

    // The blocking look, for the card thread. `force` reads the card whatever the notifications say.
    // In SIM mode `listing` is what the last look found on the card, which an announcement adds to.
    static ArrivalReport look(bool force, bool local, const QString& storePath, QSet<QString>* seen,
                              const std::optional<QList<CardMessage>>& listing = std::nullopt);

public slots:
    // The card just became ready: everything on it is looked at.
    void checkAll();
    // The card announced something (+CMTI, +CDS): cheap unless it did.
    void checkNotifications();

signals:
    void looked(const ArrivalReport& report);

private:
    static void take(class Card& card, const CardMessage& m, bool local, SmsStore& store, QSet<QString>* seen,
                     ArrivalReport* report);
    void start(bool force);
    bool saveLocal() const;

    QString m_storePath;
    QTimer* m_safetyNet = nullptr;
    std::optional<QList<CardMessage>> m_listing;
    int m_localOverride = -1;
    bool m_busy = false;
    bool m_again = false;
    bool m_againForce = false;
    // Messages already announced in SIM mode; touched on the card thread only.
    std::shared_ptr<QSet<QString>> m_seen = std::make_shared<QSet<QString>>();
};

Q_DECLARE_METATYPE(ArrivalReport)
