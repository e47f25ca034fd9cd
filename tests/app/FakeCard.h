/*
 * Stands in for the card in tests. While the object lives it is registered as the process-wide
 * card API. Its read(), write() and systemSetting() calls fill the caller's out-parameters from
 * public preset fields, but only when the matching preset result is DEV_OK. Each call appends its
 * command to reads, writes or settings, all under one mutex, so a test thread can inspect them.
 * Message storage is a vector of records whose text pointers aim into strings that the fake keeps
 * in `texts`. Each listing copies that vector, so the array handed out stays unchanged while
 * storage changes.
 */
#pragma once

#include "CardApi.h"
#include "devcommand.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <vector>

// A card for tests: answers from preset values and records what it was asked. Calls arrive on the card thread.
class FakeCard : public CardApi
{
public:
    struct SentMessage {
        QString number;
        QString text;
        int kind;
        int option;
    };

    // Registers this object as the card that card calls go to; the destructor unregisters it.
    FakeCard() { setCardApi(this); }
    ~FakeCard() override { setCardApi(nullptr); }

    int read(int cmd, void* a, void* b) override
    {
        QMutexLocker lock(&mutex);
        reads.append(cmd);
        if (cmd == DEV_READ_CARD_STATE && readResult == DEV_OK)
            *static_cast<DevCardStateRecord*>(a) = {cardSim, reportedRssi, 0};
        // The third field is -113 + 2·rssi for rssi 0 to 31, so the default 22 gives -69; above 31
        // it is 0.
        if (cmd == DEV_READ_SIGNAL && readResult == DEV_OK)
            *static_cast<DevSignalRecord*>(a) = {rssi, 99, rssi <= 31 ? -113 + 2 * rssi : 0};
        if (cmd == DEV_READ_REGISTRATION && readResult == DEV_OK) {
            auto* r = static_cast<DevRegistrationRecord*>(a);
            *r = {1, 1, 0xC3, 0x10, 0, accessTechnology, reinterpret_cast<const DevChar*>(operatorName.utf16())};
        }
        // The fake keeps no announcement indexes: what it announced is whatever it holds.
        if ((cmd == DEV_READ_MESSAGES || cmd == DEV_READ_ANNOUNCED_MESSAGES) && readResult == DEV_OK) {
            *static_cast<DevMessageRecord**>(a) = nullptr;
            *static_cast<int*>(b) = pendingMessages;
            // With nothing stored, the array is null and the count is pendingMessages. Otherwise
            // storage is copied into `listed`, so the caller's pointer outlives later deletes and
            // stores.
            if (!messages.empty()) {
                listed = messages;
                *static_cast<DevMessageRecord**>(a) = listed.data();
                *static_cast<int*>(b) = static_cast<int>(listed.size());
            }
        }
        if (cmd == DEV_READ_SIM_PHONEBOOK_INFO && readResult == DEV_OK)
            *static_cast<DevPhonebookInfoRecord*>(a) = {1, 250, 20, 14};
        if (cmd == DEV_READ_SIM_PHONEBOOK && readResult == DEV_OK) {
            simListed.clear();
            // Entries are numbered from 1, with the number passed before the name. The pointers
            // aim into simEntries, so those strings must stay unchanged while the array is in use.
            for (int i = 0; i < simEntries.size(); ++i)
                simListed.push_back({i + 1, reinterpret_cast<const DevChar*>(simEntries[i].second.utf16()),
                                     reinterpret_cast<const DevChar*>(simEntries[i].first.utf16())});
            *static_cast<DevPhonebookRecord**>(a) = simListed.empty() ? nullptr : simListed.data();
            *static_cast<int*>(b) = static_cast<int>(simListed.size());
        }
        if (cmd == DEV_READ_NOTIFICATIONS && readResult == DEV_OK) {
            *static_cast<DevNotificationRecord*>(a) = {newMessageNotes, 0, -1, -1};
            // Each announcement is reported once: the count resets after it is read.
            newMessageNotes = 0;
        }
        return readResult;
    }

    int write(int cmd, void* a, int b) override
    {
        QMutexLocker lock(&mutex);
        writes.append(cmd);
        writeLengths.append(b);
        if (cmd == DEV_WRITE_DELETE_MESSAGE && writeResult == DEV_OK) {
            // word0 comes from ++lastIndex in storeCopy(), so it is unique and at most one record
            // matches. A freed index is never handed out again.
            const int index = static_cast<const DevMessageRecord*>(a)->word0;
            std::erase_if(messages, [index](const DevMessageRecord& m) { return m.word0 == index; });
        }
        if (cmd == DEV_WRITE_STORE_MESSAGE && writeResult == DEV_OK) {
            // A full storage answers with this error whatever writeResult is, and stores nothing.
            if (int(messages.size()) >= storage)
                return DEV_CMS_ERROR_BASE + 322; // memory full
            const auto* m = static_cast<const DevMessageRecord*>(a);
            storeCopy(text(m->number), text(m->text), text(m->time), m->status);
        }
        if (cmd == DEV_WRITE_SEND_MESSAGES) {
            const auto* records = static_cast<const DevMessageRecord*>(a);
            // Sent messages are recorded whatever writeResult is; the record's sendFlag becomes
            // `option`.
            for (int i = 0; i < b; ++i)
                sent.append({text(records[i].number), text(records[i].text), records[i].kind, records[i].sendFlag});
        }
        return writeResult;
    }

    int systemSetting(int cmd, void* arg) override
    {
        QMutexLocker lock(&mutex);
        settings.append(cmd);
        if (cmd == DEV_GET_READY_TO_SEND && settingResult == DEV_OK)
            *static_cast<int*>(arg) = ready;
        if (cmd == DEV_GET_LINK_UP && settingResult == DEV_OK)
            *static_cast<int*>(arg) = linkUp;
        if (cmd == DEV_GET_PIN_ATTEMPTS && settingResult == DEV_OK)
            *static_cast<char**>(arg) = pinAttempts.data();
        if (cmd == DEV_GET_PUK_ATTEMPTS && settingResult == DEV_OK)
            *static_cast<char**>(arg) = pukAttempts.data();
        // The code is recorded and pinResult returned regardless of settingResult.
        if (cmd == DEV_SET_PIN) {
            codesEntered.append(QByteArray(static_cast<const char*>(arg)));
            return pinResult;
        }
        return settingResult;
    }

    // A received message in the card's storage, at the next free index; `notes` announcements (+CMTI) of it.
    void receive(const QString& number, const QString& body, int status = 2, int notes = 1)
    {
        QMutexLocker lock(&mutex);
        storeCopy(number, body, QStringLiteral("2026-12-12 10:00:00"), status);
        newMessageNotes += notes;
    }

    // Keeps its own copies of the texts: a caller's strings may be gone when the storage is listed.
    void storeCopy(const QString& number, const QString& body, const QString& time, int status)
    {
        // The pointers stay valid as `texts` grows because each QString's characters stay where
        // they are. storeCopy() takes no lock itself and relies on receive() or write() holding
        // it.
        texts.append(number);
        const DevChar* n = reinterpret_cast<const DevChar*>(texts.constLast().utf16());
        texts.append(body);
        const DevChar* t = reinterpret_cast<const DevChar*>(texts.constLast().utf16());
        texts.append(time);
        const DevChar* when = reinterpret_cast<const DevChar*>(texts.constLast().utf16());
        DevMessageRecord r{};
        // Indexes start at 1 and only grow.
        r.word0 = ++lastIndex;
        r.word1 = 1;
        r.status = status;
        r.number = n;
        r.text = t;
        r.time = when;
        messages.push_back(r);
    }

    static QString text(const DevChar* p)
    {
        return p ? QString::fromUtf16(reinterpret_cast<const char16_t*>(p)) : QString();
    }

    QMutex mutex;
    int readResult = DEV_OK;
    int cardSim = DEV_SIM_READY;
    int reportedRssi = 99;
    int rssi = 22;
    QString operatorName = QStringLiteral("Kelmora Mobile");
    int accessTechnology = 2;
    int pendingMessages = 0;
    int newMessageNotes = 0;
    std::vector<DevMessageRecord> messages; // the card's storage
    int storage = 30;                       // places in it
    std::vector<DevMessageRecord> listed;   // the array the last message read handed out
    QList<QString> texts;                   // a QString's characters stay put when the list grows
    int lastIndex = 0;
    int writeResult = DEV_OK;
    int settingResult = DEV_OK;
    int ready = 1;
    int linkUp = 1;
    QByteArray pinAttempts = "3";
    QByteArray pukAttempts = "10";
    int pinResult = DEV_OK;                        // what DEV_SET_PIN answers
    QList<QByteArray> codesEntered;                // every code the card was given
    QList<std::pair<QString, QString>> simEntries; // the SIM phone book: name, number
    std::vector<DevPhonebookRecord> simListed;     // the array the last SIM read handed out
    QList<int> reads;
    QList<int> writes;
    QList<int> writeLengths;
    QList<int> settings;
    QList<SentMessage> sent;
};
