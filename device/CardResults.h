#pragma once

#include "CardTypes.h"
#include "devcommand.h"

#include <QList>
#include <QString>

#include <vector>

// The arrays and texts the library hands out (DevCommand's side only: the card session deals in typed values). They
// belong to the library and stay valid until the same command runs again, in any session: a card that is unplugged and
// found again does not pull them away from under a caller.
class TextPool
{
public:
    // A zero-terminated UTF-16 copy of `text`, valid until clear().
    const DevChar* add(const QString& text);
    void clear() { m_texts.clear(); }

private:
    QList<QString> m_texts; // a QString's character data does not move when the list grows
};

struct CardResults {
    std::vector<DevMessageRecord> messages;
    QList<CardMessage> lastMessages; // the typed message behind each record, for deleting by record
    std::vector<int32_t> sentReferences;
    TextPool messageTexts;
    std::vector<DevPhonebookRecord> phonebook;
    TextPool phonebookTexts;
    std::vector<DevOperatorRecord> operators;
    TextPool operatorTexts;
    TextPool identity;
    TextPool registration;
    TextPool serviceCentre;
    TextPool ussd;
    char pinAttempts[12] = "0";
    char pukAttempts[12] = "0";
};

CardResults& cardResults();
