#pragma once

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>

namespace Ui {
class connectingDlg;
}

// The small dialog that dials the data connection or hangs it up and says how it went. The steps follow
// each other a second apart so the user can read them; the dial itself runs on the card thread, so the
// program stays usable while the card works.
class connectingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit connectingDlg(QWidget* parent = nullptr);
    ~connectingDlg() override;

    static constexpr int StepMs = 1000;

    // True from the start of a dial or hang-up until its result is shown.
    bool isBusy() const { return m_busy; }

public slots:
    void netDial();
    void disDial();
    void showok();
    void showfail();
    void realdial();
    void realdisDial();
    // Cancel pressed while dialling: the dial is abandoned (pppd ended, so the card hangs up) and the
    // dialog closes; a dial that got through just before is hung up again.
    void cancelDial();

signals:
    // The connection flag changed (set by a dial, cleared by a hang-up).
    void connectionChanged(bool connected);

private:
    void dialCommand(int operation, std::function<void(int)> done);
    QString reasonText(int result) const;

    std::unique_ptr<Ui::connectingDlg> ui;
    bool m_busy = false;
    bool m_dialling = false;
    // Shared with the dial job on the card thread, which checks it before it starts.
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
    int m_lastResult = 0;
};
