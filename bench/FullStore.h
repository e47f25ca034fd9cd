#pragma once

// A full card store for the message-read benches: 255 slots of GSM 7-bit and UCS2 messages, messages in two parts
// and status reports, as PDUs with their SMSC field, and the cardsim scenario that holds them; and the figures
// the benches print of their runs.
#include "Gsm7.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>

namespace fullstore {

constexpr int kSlots = 255;

inline const QByteArray kSmsc = "07919669080001F0";   // +69968000100
inline const QByteArray kSender = "0B919669183200F1"; // +69968123001
inline const QByteArray kTime = "62211090030023";     // 2026-12-01 09:30:00 +08
inline const QByteArray kReport = "07914356060013F1065A098136397339F7219011700463802190117004638030";

inline QByteArray hexByte(int value)
{
    return QByteArray::number(value, 16).rightJustified(2, '0').toUpper();
}

inline QByteArray ucs2Hex(const QString& text)
{
    QByteArray hex;
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

// A DELIVER with its SMSC field: `udh` (hex, without its length octet) makes it one part of several.
inline QByteArray deliver(int dcs, const QByteArray& userData, int udl, const QByteArray& udh = {})
{
    const QByteArray first = udh.isEmpty() ? "04" : "44";
    return kSmsc + first + kSender + "00" + hexByte(dcs) + kTime + hexByte(udl) + udh + userData;
}

inline QByteArray gsmMessage(int i)
{
    const QString text = QStringLiteral("Message %1: meeting moved to 3pm, room 204. See you there!").arg(i);
    const QByteArray septets = *gsm7Encode(text);
    return deliver(0x00, packSeptets(septets).toHex().toUpper(), int(septets.size()));
}

inline QByteArray ucs2Message(int i)
{
    const QByteArray data = ucs2Hex(QStringLiteral("第%1条消息：今晚七点在老地方见，不见不散。").arg(i));
    return deliver(0x08, data, int(data.size() / 2));
}

inline QByteArray ucs2Part(int reference, int sequence)
{
    const QByteArray udh = "050003" + hexByte(reference) + "02" + hexByte(sequence);
    const QByteArray data =
        ucs2Hex(QStringLiteral("长消息%1的第%2部分，内容较长，需要分成两条发送。").arg(reference).arg(sequence));
    return deliver(0x08, data, int(udh.size() / 2 + data.size() / 2), udh);
}

// 100 GSM 7-bit, 80 UCS2, 20 messages in two parts, 35 status reports: 255 slots, 200 messages to show.
inline QList<QByteArray> store()
{
    QList<QByteArray> pdus;
    for (int i = 0; i < 100; ++i)
        pdus.append(gsmMessage(i));
    for (int i = 0; i < 80; ++i)
        pdus.append(ucs2Message(i));
    for (int i = 0; i < 20; ++i)
        pdus << ucs2Part(i, 1) << ucs2Part(i, 2);
    while (pdus.size() < kSlots)
        pdus.append(kReport);
    return pdus;
}

// The scenario text of a card whose store is full (read messages in every slot).
inline QByteArray scenario()
{
    QByteArray text = "[card]\nstorage = 255\n";
    const QList<QByteArray> pdus = store();
    for (qsizetype i = 0; i < pdus.size(); ++i)
        text += "[message " + QByteArray::number(i + 1) + "]\nstat = 1\npdu = " + pdus[i] + "\n";
    return text;
}

struct Figures {
    double median = 0;
    double best = 0;
    double worst = 0;
};

// The median, best and worst of the runs' times.
inline Figures figures(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.first(), times.last()};
}

} // namespace fullstore
