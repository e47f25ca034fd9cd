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
    return QMessageBox::information(parent, title, text, buttons);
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
