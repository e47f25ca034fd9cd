#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

// The result of a phone-book operation: how many contacts it handled, how many succeeded and failed.
// Shown without blocking over the window that reports; it closes with its button.
class d_msg : public QWidget
{
    Q_OBJECT
public:
    explicit d_msg(QWidget* parent = nullptr);

    // failures, successes, total
    void setCounts(int failed, int succeeded, int total);

    // The result dialog created last, or null once it is gone.
    static d_msg* last();

public slots:
    void on_groupBox_clicked();
    void on_pushButton_clicked();

private:
    QGroupBox* m_groupBox;
    QLabel* m_sum;
    QLabel* m_success;
    QLabel* m_fail;
};
