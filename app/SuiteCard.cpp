#include "SuiteCard.h"

#include "CardApi.h"
#include "CardThread.h"
#include "devcommand.h"

#include <vector>

namespace {

const DevChar* utf16(const QString& text)
{
    return reinterpret_cast<const DevChar*>(text.utf16());
}

} // namespace

SuiteCard::SuiteCard(QObject* parent) : QObject(parent) {}

void SuiteCard::send(const QList<SendItem>& items)
{
    CardThread::instance().run(
        this, [items] { return sendNow(items) ? 1 : 0; }, [this](int accepted) { emit sendDone(accepted == 1); });
}

bool SuiteCard::sendNow(const QList<SendItem>& items)
{
    int ready = 0;
    const int asked = cardApi().systemSetting(DEV_GET_READY_TO_SEND, &ready);
    if (asked != DEV_OK || ready != 1)
        return false;

    // The records point into `items`, which outlives the write below.
    std::vector<DevMessageRecord> records;
    records.reserve(static_cast<std::size_t>(items.size()));
    for (const SendItem& item : items) {
        DevMessageRecord record{};
        record.number = utf16(item.number);
        record.text = utf16(item.text);
        record.kind = DEV_SEND_KIND;
        record.sendFlag = item.option;
        records.push_back(record);
    }
    return cardApi().write(DEV_WRITE_SEND_MESSAGES, records.data(), static_cast<int>(records.size())) == DEV_OK;
}
