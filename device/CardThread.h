#pragma once

#include <QObject>
#include <QThread>

#include <functional>

// The one thread that talks to the card. Card commands can take seconds (a dial, a network scan), so the
// GUI hands them over here and gets the result back on its own thread; commands run one after another in
// the order they were handed over.
class CardThread : public QObject
{
    Q_OBJECT
public:
    static CardThread& instance();

    // Runs `job` on the card thread. When it returns, `done` is called with its result on the GUI thread,
    // unless `context` has been destroyed by then.
    void run(QObject* context, std::function<int()> job, std::function<void(int)> done);

    // Waits up to `timeoutMs` (forever when negative) for the commands already handed over, then stops the
    // thread. False when a command was still under way at the deadline: the thread is then left running, and
    // the caller must leave the process without destroying it (a card may hold a command for minutes).
    bool shutdown(int timeoutMs = -1);

private:
    CardThread();
    ~CardThread() override;

    QThread m_thread;
    QObject* m_worker = nullptr;
};
