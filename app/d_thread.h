#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// The status worker: watches the connection flag and reports every change, so the windows' status lines
// follow a dial and a hang-up. It never touches a widget; the report arrives on the receiver's thread.
class d_thread : public QThread
{
    Q_OBJECT
public:
    // How often the flag is looked at; a change shows within this time.
    static constexpr int PollMs = 250;

    explicit d_thread(QObject* parent = nullptr);
    ~d_thread() override;

    // Ends the loop and waits for it; the destructor does this too.
    void stop();

signals:
    void connectionChanged(bool connected);

protected:
    void run() override;

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stop = false;
};
