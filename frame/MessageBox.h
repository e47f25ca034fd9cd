#pragma once

#include <QMessageBox>

#include <functional>

class QWidget;

// The program's information boxes go through here so that tests can answer them before they appear
// (and see what they said), without a display or a click.
class MessageBox
{
public:
    static QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // Tests: the next box is not shown; it answers `answer` at once. Answers queue up, one per box; with none
    // queued the box is shown.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    // Tests: every box that is answered this way is recorded as "title|text".
    static QStringList& answeredBoxes();
};
