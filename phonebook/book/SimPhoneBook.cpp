#include "SimPhoneBook.h"

#include "CardApi.h"
#include "DevText.h"
#include "devcommand.h"

int readSimBook(CardApi& card, SimBook* book)
{
    DevPhonebookInfoRecord info{};
    if (const int rc = card.read(DEV_READ_SIM_PHONEBOOK_INFO, &info, nullptr))
        return rc;
    DevPhonebookRecord* records = nullptr;
    int count = 0;
    if (const int rc = card.read(DEV_READ_SIM_PHONEBOOK, &records, &count))
        return rc;
    book->entries.clear();
    for (int i = 0; i < count; ++i)
        book->entries.append({records[i].position, devText(records[i].name), devText(records[i].number)});
    book->capacity = info.last - info.first + 1;
    book->nameLength = info.nameLength;
    return DEV_OK;
}

int deleteSimEntry(CardApi& card, int position)
{
    DevSimEntryRecord record{DEV_SIM_ENTRY_KIND, position};
    return card.write(DEV_WRITE_DELETE_SIM_ENTRY, &record, 0);
}

int writeSimEntry(CardApi& card, const QString& name, const QString& number)
{
    DevPhonebookRecord record{0, reinterpret_cast<const DevChar*>(number.utf16()),
                              reinterpret_cast<const DevChar*>(name.utf16())};
    return card.write(DEV_WRITE_SIM_ENTRY, &record, 0);
}

QString simName(const QString& name, int length)
{
    if (length < 0 || name.size() <= length)
        return name;
    qsizetype cut = length;
    if (cut > 0 && name[cut - 1].isHighSurrogate())
        --cut;
    return name.left(cut);
}
