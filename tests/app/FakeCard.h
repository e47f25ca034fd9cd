#pragma once

#include "CardApi.h"
#include "devcommand.h"

#include <QList>
#include <QMutex>
#include <QString>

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

    FakeCard() { setCardApi(this); }
    ~FakeCard() override { setCardApi(nullptr); }

    int read(int cmd, void* a, void* b) override
    {
        QMutexLocker lock(&mutex);
        reads.append(cmd);
        if (cmd == DEV_READ_CARD_STATE && readResult == DEV_OK)
            *static_cast<DevCardStateRecord*>(a) = {cardSim, reportedRssi, 0};
        if (cmd == DEV_READ_SIGNAL && readResult == DEV_OK)
            *static_cast<DevSignalRecord*>(a) = {rssi, 99, rssi <= 31 ? -113 + 2 * rssi : 0};
        if (cmd == DEV_READ_REGISTRATION && readResult == DEV_OK) {
            auto* r = static_cast<DevRegistrationRecord*>(a);
            *r = {1, 1, 0xC3, 0x10, 0, accessTechnology, reinterpret_cast<const DevChar*>(operatorName.utf16())};
        }
        if (cmd == DEV_READ_MESSAGES && readResult == DEV_OK) {
            *static_cast<DevMessageRecord**>(a) = nullptr;
            *static_cast<int*>(b) = pendingMessages;
        }
        return readResult;
    }

    int write(int cmd, void* a, int b) override
    {
        QMutexLocker lock(&mutex);
        writes.append(cmd);
        writeLengths.append(b);
        if (cmd == DEV_WRITE_SEND_MESSAGES) {
            const auto* records = static_cast<const DevMessageRecord*>(a);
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
        return settingResult;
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
    int writeResult = DEV_OK;
    int settingResult = DEV_OK;
    int ready = 1;
    int linkUp = 1;
    QList<int> reads;
    QList<int> writes;
    QList<int> writeLengths;
    QList<int> settings;
    QList<SentMessage> sent;
};
