/*
 * Sends one text to a list of numbers, one number at a time. send() resets the run and calls
 * next(), which hands a single number to sendOne() on the card thread. Its callback stores the
 * attempt, emits messageDone and progress, then calls next() again. When the index passes the end
 * of the list, finished gives the failure count and the first failing result. smsLength() counts
 * parts and remaining room for a text, and send() uses it to size the progress total.
 */
#include "SmsSender.h"

#include "Card.h"
#include "CardThread.h"
#include "Gsm7.h"
#include "SmsCodes.h"
#include "SmsSubmit.h"

#include <QDateTime>

#include <memory>

SmsLength smsLength(const QString& text)
{
    SmsLength length;
    SmsAlphabet alphabet = SmsAlphabet::Gsm7;
    const QList<QString> parts = splitSmsText(text, false, &alphabet);
    length.ucs2 = alphabet != SmsAlphabet::Gsm7;
    // Empty text reports zero parts, whatever the split returns.
    length.parts = text.isEmpty() ? 0 : static_cast<int>(parts.size());
    // What a message's room is counted in: septets (an extension character takes two) or UTF-16 units.
    length.characters = 0;
    if (length.ucs2) {
        length.characters = static_cast<int>(text.size());
    } else {
        for (const char32_t ch : text.toUcs4())
            length.characters += gsm7Cost(ch);
    }
    // 3GPP TS 23.040: a single part holds 160 septets or 70 UTF-16 units; once the text is split, each part
    // gives 7 septets (6 units) to its concatenation header, leaving 153 or 67.
    const bool split = parts.size() > 1;
    // With one part of 100 plain septets, left is 160 - 100 = 60. If a split leaves 47 septets in
    // the last part, left is 153 - 47 = 106.
    const int room = length.ucs2 ? (split ? 67 : 70) : (split ? 153 : 160);
    int used = length.characters;
    if (split) {
        const QString& last = parts.last();
        used = 0;
        if (length.ucs2) {
            used = static_cast<int>(last.size());
        } else {
            for (const char32_t ch : last.toUcs4())
                used += gsm7Cost(ch);
        }
    }
    length.left = room - used;
    return length;
}

SmsSender::SmsSender(SmsStore* store, QObject* parent) : QObject(parent), m_store(store) {}

void SmsSender::send(const QStringList& numbers, const QString& text, bool requestReport)
{
    // A second send while one is running is dropped, not queued.
    if (m_busy)
        return;
    m_busy = true;
    m_numbers = numbers;
    m_text = text;
    m_report = requestReport;
    m_index = 0;
    m_failed = 0;
    m_firstFailure = 0;
    // At least one part per number, so empty text still gives a progress total equal to the number
    // count.
    m_partsEach = qMax(1, smsLength(text).parts);
    emit progress(0, m_partsEach * static_cast<int>(numbers.size()));
    next();
}

void SmsSender::next()
{
    const int total = m_partsEach * static_cast<int>(m_numbers.size());
    if (m_index >= m_numbers.size()) {
        m_busy = false;
        emit finished(m_failed, m_firstFailure);
        return;
    }
    const QString number = m_numbers.at(m_index);
    const QString text = m_text;
    const bool first = m_index == 0;
    const bool report = m_report;
    auto reference = std::make_shared<int>(-1);
    // The reference is shared so the card-thread lambda can write it and the callback can read it
    // afterwards.
    CardThread::instance().run(
        this,
        [number, text, first, report, reference] { return sendOne(number, text, first, report, reference.get()); },
        [this, number, reference, total, report](int result) {
            // Each attempt is stored, failures included. Failed messages are filed in the send box
            // with the Failed state.
            SmsRecord record{0,
                             result == DEV_OK ? SmsState::Sent : SmsState::Failed,
                             number,
                             m_text,
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                             SmsBox::Send,
                             false,
                             result == DEV_OK ? *reference : -1,
                             // A report can only be matched by the reference the card gave.
                             result == DEV_OK && report && *reference >= 0 ? SmsDelivery::Pending
                                                                           : SmsDelivery::NotAsked,
                             {}};
            if (m_store)
                m_store->add(record);
            if (result != DEV_OK) {
                ++m_failed;
                // A first failure of 0 means "none yet", so only the first nonzero failing result
                // is kept.
                if (m_firstFailure == 0)
                    m_firstFailure = result;
            }
            ++m_index;
            emit messageDone(record, result);
            emit progress(m_partsEach * m_index, total);
            next();
        });
}

int SmsSender::sendOne(const QString& number, const QString& text, bool first, bool requestReport, int* reference)
{
    Card& card = Card::instance();
    // The report setting is applied once per run, on the first number only.
    if (first) {
        // Reports are asked for in every SUBMIT while they are on; the setting decides per send.
        card.setDeliveryReports(requestReport);
    }
    const CardReply<bool> ready = card.readyToSend();
    if (!ready.ok())
        return ready.result;
    if (!ready.value)
        return NotReady;
    const CardReply<QList<int>> sent = card.send({{number, text}});
    // A reference is only taken when the card returned exactly one. Otherwise it stays -1 and the
    // record asks for no report.
    if (sent.ok() && sent.value.size() == 1)
        *reference = sent.value.first();
    return sent.result;
}
