#pragma once

#include "CardTypes.h"

#include <QList>
#include <QString>

class Card;

// What the SIM phone book holds and what it accepts.
struct SimBook {
    QList<SimContact> entries;
    int capacity = 0;    // number of positions
    int nameLength = -1; // longest name in characters; -1 when the card does not say
};

// Card commands of the SIM phone book. Each blocks until the card answers: call them on the card thread.
// They answer 0 or the card's result.
int readSimBook(Card& card, SimBook* book);
int deleteSimEntry(Card& card, int position);
// Writes to the first free position.
int writeSimEntry(Card& card, const QString& name, const QString& number);

// `name` cut to `length` characters (a character outside the BMP is not split); unchanged when it fits or
// the length is unknown.
QString simName(const QString& name, int length);
