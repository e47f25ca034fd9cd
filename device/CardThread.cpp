#include "CardThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>

CardThread& CardThread::instance()
{
    static CardThread thread;
    return thread;
}

CardThread::CardThread()
{
    m_thread.setObjectName(QStringLiteral("card"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

CardThread::~CardThread()
{
    if (shutdown())
        delete m_worker;
}

void CardThread::run(QObject* context, std::function<int()> job, std::function<void(int)> done)
{
    // After a shutdown the next command starts the thread again (tests end and begin many programs' lives
    // in one process).
    if (!m_thread.isRunning())
        m_thread.start();
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        m_worker,
        [guard, job = std::move(job), done = std::move(done)] {
            const int result = job();
            // The context lives on the GUI thread, so it is checked there, where it could be destroyed.
            QMetaObject::invokeMethod(
                qApp,
                [guard, done, result] {
                    if (guard)
                        done(result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool CardThread::shutdown(int timeoutMs)
{
    if (!m_thread.isRunning())
        return true;
    // The quit goes behind the commands already handed over (a hang-up at exit among them): a quit() from
    // here would end a thread that has just started before it ran any of them. Without an application (the
    // process is ending) nothing is delivered any more, and the thread has long been running.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            m_worker, [this] { m_thread.quit(); }, Qt::QueuedConnection);
    else
        m_thread.quit();
    return m_thread.wait(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
}
