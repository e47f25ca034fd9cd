#pragma once

#include "SmsStore.h"

#include <QObject>
#include <QStringList>

// Characters and parts of a text as the card will send it: GSM 7-bit when every character has a code
// there (160 per message, 153 per part of a longer one, an extension character counting two), else UCS2
// (70, 67 per part).
struct SmsLength {
    int characters = 0;
    int parts = 0;
    bool ucs2 = false;
    int left = 160; // room left in the last part, in the same unit as characters
};
SmsLength smsLength(const QString& text);

// Sends one text to several recipients on the card thread, one recipient after the other, so that every
// recipient gets its own result and the window can show progress. Each message lands in the send box of
// the store as sent (state 3) or failed (state 4) with the card's message reference, for its status report.
class SmsSender : public QObject
{
    Q_OBJECT
public:
    // Result for a card that cannot send now (no network, a locked SIM): no write was tried.
    static constexpr int NotReady = 1;

    explicit SmsSender(SmsStore* store, QObject* parent = nullptr);

    void send(const QStringList& numbers, const QString& text, bool requestReport);
    bool isBusy() const { return m_busy; }

    // The blocking steps for one recipient, for the card thread: the card's result, the reference in
    // `reference` (-1 when unknown).
    static int sendOne(const QString& number, const QString& text, bool first, bool requestReport, int* reference);

signals:
    // `done` of `total` parts are through.
    void progress(int done, int total);
    // One message was sent or refused; it is in the store (when the store took it) as `record`.
    void messageDone(const SmsRecord& record, int result);
    // Every recipient had its turn; `failed` of them were refused, `firstFailure` the card's first refusal.
    void finished(int failed, int firstFailure);

private:
    void next();

    SmsStore* m_store;
    QStringList m_numbers;
    QString m_text;
    bool m_report = false;
    int m_index = 0;
    int m_partsEach = 1;
    int m_failed = 0;
    int m_firstFailure = 0;
    bool m_busy = false;
};
