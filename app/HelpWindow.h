#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// What each window of the program is for, in the interface language, and where the README is. The
// statistics, which the help button once opened, are one click away from here.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // The README of the installed package, or of the source tree the program was built from.
    static QString readmeAddress();

signals:
    void statisticsWanted();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();

    QLabel* m_text;
    QPushButton* m_statistics;
    QPushButton* m_close;
};
