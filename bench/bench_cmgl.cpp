// AT round trips and time to read a full storage of 255 messages through the card library: one +CMGL
// lists them all, instead of one +CMGR per message.
#include "CardSession.h"

#include <QElapsedTimer>
#include <QMap>

#include <cstdio>
#include <deque>

namespace {

// A card answering from a table; replies come in 512-byte reads, as a USB serial port hands them over.
class TableCard final : public Transport
{
public:
    explicit TableCard(QMap<QByteArray, QByteArray> answers) : m_answers(std::move(answers)) {}
    bool write(const QByteArray& bytes) override
    {
        ++m_writes;
        const QByteArray reply = "\r\n" + m_answers.value(bytes.chopped(1), "ERROR") + "\r\n";
        for (qsizetype i = 0; i < reply.size(); i += 512)
            m_queue.push_back(reply.mid(i, 512));
        return true;
    }
    QByteArray read(int, bool*) override
    {
        if (m_queue.empty())
            return {};
        const QByteArray chunk = m_queue.front();
        m_queue.pop_front();
        return chunk;
    }
    int writes() const { return m_writes; }

private:
    QMap<QByteArray, QByteArray> m_answers;
    std::deque<QByteArray> m_queue;
    int m_writes = 0;
};

QByteArray fullStorage()
{
    const QByteArray pdu = "07912143658709F1040B918100551512F20000111010214365000AE8329BFD4697D9EC37";
    QByteArray list;
    for (int i = 1; i <= 255; ++i)
        list += "+CMGL: " + QByteArray::number(i) + ",1,,28\r\n" + pdu + "\r\n";
    return list + "\r\nOK";
}

} // namespace

int main()
{
    TableCard card({{"ATE0", "OK"},
                    {"AT+CMEE=1", "OK"},
                    {"AT+CNMI=2,1,0,0,0", "OK"},
                    {"AT+CMGF=0", "OK"},
                    {"AT+CMGL=4,1", fullStorage()}});
    CardSession session(card, {});
    const int startCommands = 3; // ATE0, AT+CMEE=1 and AT+CNMI=2,1,0,0,0, once per session
    for (const char* which : {"first read (starts the session)", "second read"}) {
        const int before = card.writes();
        QElapsedTimer timer;
        timer.start();
        const CardReply<QList<CardMessage>> read = session.messages();
        const int rc = read.result;
        const auto count = static_cast<int>(read.value.size());
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const int trips = card.writes() - before - (before == 0 ? startCommands : 0);
        std::printf("%-32s %d of 255 messages, result %d: %d AT round trips (+CMGF, +CMGL), %.1f ms\n", which, count,
                    rc, trips, ms);
        if (rc != DEV_OK || count != 255)
            return 1;
    }
    return 0;
}
