#pragma once

#include <QThread>

#include <atomic>

// The status worker: reports every change of the connection flag, so the windows' status lines follow a
// dial and a hang-up. It sleeps until the flag changes and never touches a widget; the report arrives on
// the receiver's thread.
class d_thread : public QThread
{
    Q_OBJECT
public:
    explicit d_thread(QObject* parent = nullptr);
    ~d_thread() override;

    // Ends the loop and waits for it; the destructor does this too.
    void stop();

signals:
    void connectionChanged(bool connected);

protected:
    void run() override;

private:
    std::atomic_bool m_stop{false};
};
