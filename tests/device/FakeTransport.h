#pragma once

#include "Transport.h"

#include <QList>

#include <deque>

// A card that replays a transcript: each expected write releases its reply chunks, one chunk per read.
// Everything written is recorded. Time is the fake's own: a read that finds nothing advances the clock
// by its whole time-out, so deadlines fire at once without sleeping.
class FakeTransport : public Transport
{
public:
    // When `written` arrives, the reads return `chunks` one by one.
    void expect(const QByteArray& written, const QList<QByteArray>& chunks) { m_steps.push_back({written, chunks}); }
    // Further chunks the card sends after the reply to the last expected write.
    void thenSend(const QByteArray& chunk) { m_steps.back().chunks.append(chunk); }
    // Chunks the card sends without being asked, returned before anything else.
    void unsolicited(const QByteArray& chunk) { m_queue.push_back(chunk); }
    // Once the transcript is used up, every read returns `chunk` after `ms` of fake time: a flood.
    void flood(const QByteArray& chunk, int ms)
    {
        m_flood = chunk;
        m_floodMs = ms;
    }
    void vanishWhenDry() { m_vanish = true; }

    bool write(const QByteArray& bytes) override
    {
        m_written.append(bytes);
        if (!m_steps.empty() && m_steps.front().written == bytes) {
            for (const QByteArray& chunk : m_steps.front().chunks)
                m_queue.push_back(chunk);
            m_steps.pop_front();
        } else {
            m_unexpected.append(bytes);
        }
        return true;
    }

    QByteArray read(int timeoutMs, bool* gone) override
    {
        if (!m_queue.empty()) {
            m_now += 1;
            const QByteArray chunk = m_queue.front();
            m_queue.pop_front();
            return chunk;
        }
        if (!m_flood.isEmpty()) {
            m_now += m_floodMs;
            return m_flood;
        }
        if (m_vanish) {
            *gone = true;
            return {};
        }
        m_now += timeoutMs;
        return {};
    }

    qint64 now() const { return m_now; }
    const QList<QByteArray>& written() const { return m_written; }
    const QList<QByteArray>& unexpected() const { return m_unexpected; }
    bool transcriptDone() const { return m_steps.empty(); }

private:
    struct Step {
        QByteArray written;
        QList<QByteArray> chunks;
    };
    std::deque<Step> m_steps;
    std::deque<QByteArray> m_queue;
    QList<QByteArray> m_written;
    QList<QByteArray> m_unexpected;
    QByteArray m_flood;
    int m_floodMs = 0;
    bool m_vanish = false;
    qint64 m_now = 0;
};
