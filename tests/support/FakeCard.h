#pragma once

#include "Card.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

// A card for tests: answers from preset values and records what it was asked, by the call's name. Calls
// arrive on the card thread; the fields are read and set under `mutex` while the card thread may run.
class FakeCard : public Card
{
public:
    // Construction installs this fake through Card::install; the destructor installs nullptr.
    FakeCard() { Card::install(this); }
    ~FakeCard() override { Card::install(nullptr); }

    // ---- Messages ----
    CardReply<QList<CardMessage>> messages() override
    {
        QMutexLocker lock(&mutex);
        reads.append(QStringLiteral("messages"));
        // On a failing readResult the caller gets an empty list while `held` stays as it is, so a
        // test can fail reads without losing the stored messages.
        return {readResult, readResult == DEV_OK ? held : QList<CardMessage>()};
    }
    // The fake keeps no announcement indexes: what it announced is whatever it holds.
    CardReply<CardArrivals> arrivals() override
    {
        QMutexLocker lock(&mutex);
        reads.append(QStringLiteral("arrivals"));
        if (readResult != DEV_OK)
            return {readResult, {}};
        CardArrivals arrived;
        // std::exchange zeroes newMessageNotes even when `held` is empty, so announcements are
        // always consumed. Example: receive() with notes 2, then arrivals() twice: the first call
        // hands over every held message and makes deliveries 1; the second hands over none.
        if (std::exchange(newMessageNotes, 0) > 0 && !held.isEmpty()) {
            arrived.messages = held;
            ++deliveries;
        }
        return {DEV_OK, arrived};
    }
    int deleteMessage(const CardMessage& message) override
    {
        QMutexLocker lock(&mutex);
        writes.append(QStringLiteral("deleteMessage"));
        if (writeResult == DEV_OK)
            held.removeIf([&message](const CardMessage& m) { return m.indexes == message.indexes; });
        return writeResult;
    }
    int storeMessage(const CardMessage& message) override
    {
        QMutexLocker lock(&mutex);
        writes.append(QStringLiteral("storeMessage"));
        if (writeResult != DEV_OK)
            return writeResult;
        // Checked after writeResult, so a write failure wins over a full store. With storage 30
        // and 30 held, the 31st store answers DEV_CMS_ERROR_BASE + 322.
        if (held.size() >= storage)
            return DEV_CMS_ERROR_BASE + 322; // memory full
        // The stored copy keeps number, text, time and state but gets a fresh index from hold(),
        // not the indexes in `message`.
        hold(message.number, message.text, message.time, message.state);
        return DEV_OK;
    }
    CardReply<QList<int>> send(const QList<OutgoingMessage>& list) override
    {
        QMutexLocker lock(&mutex);
        writes.append(QStringLiteral("send"));
        // `writeLengths` and `sent` grow even when writeResult fails.
        writeLengths.append(int(list.size()));
        sent += list;
        QList<int> references;
        for (qsizetype i = 0; i < list.size(); ++i)
            references.append(writeResult == DEV_OK ? nextReference++ : -1);
        return {writeResult, references};
    }
    CardReply<bool> readyToSend() override { return setting(QStringLiteral("readyToSend"), ready); }
    // The setting's value is dropped; only its result, settingResult, is returned.
    int setDeliveryReports(bool) override { return setting(QStringLiteral("setDeliveryReports"), true).result; }
    CardReply<int> validity() override { return setting(QStringLiteral("validity"), -1); }
    int setValidity(int) override { return setting(QStringLiteral("setValidity"), true).result; }
    CardReply<QString> serviceCentre() override { return read(QStringLiteral("serviceCentre"), QString()); }
    int setServiceCentre(const QString&) override { return write(QStringLiteral("setServiceCentre")); }

    // ---- SIM ----
    CardReply<CardState> state() override
    {
        // Logged and answered as a read (readResult), though its values come from cardSim and
        // reportedRssi.
        return read(QStringLiteral("state"), CardState{cardSim, reportedRssi, false});
    }
    CardReply<PinRequest> pinRequest() override { return setting(QStringLiteral("pinRequest"), PinRequest::On); }
    CardReply<PinAttempts> pinAttempts() override
    {
        return setting(QStringLiteral("pinAttempts"), PinAttempts{pinAttemptsLeft, pukAttemptsLeft});
    }
    int enterPin(const QString& pin) override { return code(pin.toLatin1()); }
    int changePin(const QString& oldPin, const QString& newPin) override
    {
        // Old and new codes reach codesEntered joined by a comma, e.g. "1234,5678".
        return code((oldPin + u',' + newPin).toLatin1());
    }
    int unblockPin(const QString& puk, const QString& newPin) override
    {
        return code((puk + u',' + newPin).toLatin1());
    }
    int setPinRequest(bool, const QString& pin) override { return code(pin.toLatin1()); }
    CardReply<QList<SimContact>> simContacts() override
    {
        QMutexLocker lock(&mutex);
        reads.append(QStringLiteral("simContacts"));
        QList<SimContact> contacts;
        for (int i = 0; i < simEntries.size(); ++i)
            contacts.append({i + 1, simEntries[i].first, simEntries[i].second});
        return {readResult, readResult == DEV_OK ? contacts : QList<SimContact>()};
    }
    CardReply<SimContactLimits> simContactLimits() override
    {
        return read(QStringLiteral("simContactLimits"), SimContactLimits{1, 250, 20, 14});
    }
    int writeSimContact(const SimContact& contact) override
    {
        QMutexLocker lock(&mutex);
        writes.append(QStringLiteral("writeSimContact"));
        if (writeResult == DEV_OK)
            simEntries.append({contact.name, contact.number});
        return writeResult;
    }
    int deleteSimContact(int position) override
    {
        QMutexLocker lock(&mutex);
        writes.append(QStringLiteral("deleteSimContact"));
        // Positions outside 1..size change nothing but are still logged and answered with
        // writeResult.
        if (writeResult == DEV_OK && position >= 1 && position <= simEntries.size())
            simEntries.removeAt(position - 1);
        return writeResult;
    }

    // ---- Network ----
    CardReply<CardIdentity> identity() override { return read(QStringLiteral("identity"), CardIdentity()); }
    CardReply<CardSignal> signalQuality() override
    {
        return read(QStringLiteral("signalQuality"), CardSignal{rssi, 99});
    }
    CardReply<CardRegistration> registration() override
    {
        return read(QStringLiteral("registration"),
                    CardRegistration{1, 1, 0xC3, 0x10, 0, accessTechnology, operatorName});
    }
    CardReply<QString> networkNumeric() override
    {
        return read(QStringLiteral("networkNumeric"), QStringLiteral("46000"));
    }
    CardReply<QList<CardOperator>> scanNetworks() override
    {
        return read(QStringLiteral("scanNetworks"), QList<CardOperator>());
    }
    int selectNetwork(int) override { return write(QStringLiteral("selectNetwork")); }
    int selectFrequency(int) override { return write(QStringLiteral("selectFrequency")); }
    int selectNetworkAutomatically() override { return write(QStringLiteral("selectNetworkAutomatically")); }
    CardReply<UssdAnswer> ussd(const QString& request) override
    {
        QMutexLocker lock(&mutex);
        // USSD calls log only here, not in `reads` or `writes`.
        ussdRequests.append(request);
        // A request missing from ussdAnswers gets ussdAnswer; a non-OK ussdResult gives an empty
        // answer.
        return {ussdResult, ussdResult == DEV_OK ? ussdAnswers.value(request, ussdAnswer) : UssdAnswer()};
    }
    int cancelUssd() override { return write(QStringLiteral("cancelUssd")); }

    // ---- Data link ----
    int dial(const ConnectionProfile& profile, const QString&) override
    {
        QMutexLocker lock(&mutex);
        dialled.append(profile);
        writes.append(QStringLiteral("dial"));
        return writeResult;
    }
    int hangUp() override { return write(QStringLiteral("hangUp")); }
    // Only the value is returned, so a non-OK settingResult turns linkUp into false.
    bool isLinkUp() override { return setting(QStringLiteral("isLinkUp"), linkUp).value; }
    void cancel(bool) override {}
    void release() override {}

    // A received message in the card's storage, at the next free index; `notes` announcements (+CMTI) of it.
    void receive(const QString& number, const QString& body, int state = 2, int notes = 1)
    {
        QMutexLocker lock(&mutex);
        // Every received message carries this fixed time; `state` 2 is cast to CardMessageState
        // unchecked.
        hold(number, body, QStringLiteral("2026-12-12 10:00:00"), static_cast<CardMessageState>(state));
        newMessageNotes += notes;
    }

    QMutex mutex;
    int readResult = DEV_OK;    // what the reads answer
    int writeResult = DEV_OK;   // what the writes answer
    int settingResult = DEV_OK; // what the settings and questions answer
    CardSimState cardSim = CardSimState::Ready;
    int reportedRssi = 99;
    int rssi = 22;
    QString operatorName = QStringLiteral("Kelmora Mobile");
    int accessTechnology = 2;
    // Announcements not yet consumed by arrivals().
    int newMessageNotes = 0;
    int deliveries = 0;      // arrivals() calls that handed messages over
    QList<CardMessage> held; // the card's storage
    int storage = 30;        // places in it
    // Last index handed out. Deletes never lower it, so indexes are not reused.
    int lastIndex = 0;
    // Next send reference; it advances only on successful sends.
    int nextReference = 1;
    bool ready = true;
    bool linkUp = true;
    int pinAttemptsLeft = 3;
    int pukAttemptsLeft = 10;
    int pinResult = DEV_OK;                        // what the PIN calls answer
    QList<QByteArray> codesEntered;                // every code the card was given ("PUK,new PIN" for two)
    QList<std::pair<QString, QString>> simEntries; // the SIM phone book: name, number
    QList<ConnectionProfile> dialled;
    QStringList reads;
    QStringList writes;
    QList<int> writeLengths;
    QStringList settings;
    QList<OutgoingMessage> sent;
    QStringList ussdRequests;                                           // every USSD request and answer sent
    QMap<QString, UssdAnswer> ussdAnswers;                              // the network's answer per request
    UssdAnswer ussdAnswer{QStringLiteral("Your balance is 12.50."), 0}; // for any other request
    int ussdResult = DEV_OK;

private:
    void hold(const QString& number, const QString& body, const QString& time, CardMessageState state)
    {
        // Each message gets a one-element index list; the first is 1.
        held.append({CardStorage::Sim, {++lastIndex}, state, number, body, time});
    }
    template <typename T> CardReply<T> read(const QString& name, T value)
    {
        QMutexLocker lock(&mutex);
        reads.append(name);
        // Shared by the plain reads: the value survives only when readResult is DEV_OK.
        return {readResult, readResult == DEV_OK ? value : T()};
    }
    template <typename T> CardReply<T> setting(const QString& name, T value)
    {
        QMutexLocker lock(&mutex);
        settings.append(name);
        // Like read(), but logged in `settings` and governed by settingResult.
        return {settingResult, settingResult == DEV_OK ? value : T()};
    }
    int write(const QString& name)
    {
        QMutexLocker lock(&mutex);
        writes.append(name);
        return writeResult;
    }
    int code(const QByteArray& text)
    {
        QMutexLocker lock(&mutex);
        settings.append(QStringLiteral("code"));
        codesEntered.append(text);
        // PIN calls answer pinResult alone and never change pinAttemptsLeft or pukAttemptsLeft.
        return pinResult;
    }
};
