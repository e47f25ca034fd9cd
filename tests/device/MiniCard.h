/*
 * Serves a scripted card on a loopback TCP port chosen by the system. A background thread accepts
 * one connection at a time and reads CR-ended command lines. It answers each line with CR LF, the
 * table's answer for that exact line or ERROR, and CR LF. The port is read back after binding, so
 * tests connect to port(). connections() counts accepted clients, and dropClient() shuts the
 * current client down so a test can watch the link vanish mid-session.
 */
#pragma once

#include <QByteArray>
#include <QMap>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

// A card behind a TCP port, as ser2net would offer one: answers each command line from a table (unknown
// commands get ERROR). Each connection is served until the client closes it, or until dropClient().
class MiniCard
{
public:
    explicit MiniCard(QMap<QByteArray, QByteArray> answers) : m_answers(std::move(answers))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 is left in the address, so bind() lets the system pick a free port, which
        // getsockname() then reads back.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 4);
        m_thread = std::thread([this] { serve(); });
    }
    ~MiniCard()
    {
        // The order matters. Shutting the listening socket makes a blocked accept() fail so
        // serve() returns, and dropping the client ends a blocked read() in answer(). Only then
        // can join() return.
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        dropClient();
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    int connections() const { return m_connections; }
    void dropClient()
    {
        // exchange() leaves -1 behind, so a repeated call finds no descriptor to shut down.
        const int c = m_client.exchange(-1);
        if (c >= 0)
            ::shutdown(c, SHUT_RDWR);
    }

private:
    void serve()
    {
        while (!m_stop) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0)
                return;
            ++m_connections;
            m_client = c;
            answer(c);
            ::close(c);
        }
    }
    void answer(int c)
    {
        QByteArray pending;
        char buffer[512];
        for (ssize_t n; (n = ::read(c, buffer, sizeof buffer)) > 0;) {
            pending.append(buffer, n);
            // A command may arrive over several reads. It is answered only once its CR is in
            // pending, and the bytes after that CR wait for the next command.
            for (qsizetype end; (end = pending.indexOf('\r')) >= 0;) {
                const QByteArray command = pending.left(end);
                pending.remove(0, end + 1);
                const QByteArray reply = "\r\n" + m_answers.value(command, "ERROR") + "\r\n";
                if (::write(c, reply.constData(), reply.size()) < 0)
                    return;
            }
        }
    }

    QMap<QByteArray, QByteArray> m_answers;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<int> m_client{-1};
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
