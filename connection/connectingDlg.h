#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class connectingDlg;
}

// The small dialog that dials the data connection or hangs it up and says how it went.
class connectingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit connectingDlg(QWidget* parent = nullptr);
    ~connectingDlg() override;

public slots:
    void netDial();
    void disDial();

private:
    std::unique_ptr<Ui::connectingDlg> ui;
};
