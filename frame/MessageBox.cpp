#include "MessageBox.h"

#include "ProcessState.h"

namespace {

QList<QMessageBox::StandardButton>& pendingAnswers()
{
    static QList<QMessageBox::StandardButton> answers;
    return answers;
}

} // namespace

QMessageBox::StandardButton MessageBox::information(QWidget* parent, const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons)
{
    if (!pendingAnswers().isEmpty()) {
        answeredBoxes().append(title + QLatin1Char('|') + text);
        return pendingAnswers().takeFirst();
    }
    // The program is ending: a box would hold it up, and nobody is there to read it.
    if (quitRequested())
        return QMessageBox::NoButton;
    // Boxes quote names, numbers, paths and the card's answers: shown as the text they are, never read as
    // rich text (a contact called "<img src=...>" stays those characters).
    QMessageBox box(QMessageBox::Information, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    const int answer = box.exec();
    return answer == -1 ? QMessageBox::NoButton : static_cast<QMessageBox::StandardButton>(answer);
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    pendingAnswers().append(answer);
}

QStringList& MessageBox::answeredBoxes()
{
    static QStringList boxes;
    return boxes;
}
