#include "CardThread.h"

#include <QCoreApplication>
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
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

CardThread::~CardThread()
{
    shutdown();
}

void CardThread::run(QObject* context, std::function<int()> job, std::function<void(int)> done)
{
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

void CardThread::shutdown()
{
    if (!m_thread.isRunning())
        return;
    m_thread.quit();
    m_thread.wait();
}
