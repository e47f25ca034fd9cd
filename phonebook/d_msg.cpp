/*
 * Builds a fixed 300 by 200 frameless result box whose grid inside a group box shows total,
 * succeeded and failed counts, filled in afterwards by setCounts. The box deletes itself when
 * closed, and a guarded pointer keeps the one created last so callers can reach it through last().
 */
#include "d_msg.h"

#include "LangTable.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// QPointer clears itself when the dialog is destroyed, so last() answers null once
// WA_DeleteOnClose has deleted it.
QPointer<d_msg> g_last;

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    // Plain text, so counts and translated labels are never taken as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

d_msg::d_msg(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("d_msg"));
    // Closing destroys the widget, so a raw pointer kept to it dangles afterwards; only last()
    // notices.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(300, 200);
    setAutoFillBackground(true);
    // Shown inside a window whose palette holds its dark background picture: the box takes the ordinary
    // colours instead, each role set explicitly so that none is inherited from that window.
    QPalette colours;
    const QPalette standard = QApplication::palette();
    for (const auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
                            QPalette::ButtonText, QPalette::Light, QPalette::Mid, QPalette::Dark})
        colours.setBrush(role, standard.brush(role));
    setPalette(colours);
    m_groupBox = new QGroupBox(this);
    m_groupBox->setObjectName(QStringLiteral("groupBox"));
    // The group box covers the whole fixed widget and the grid lays the labels out inside it.
    m_groupBox->setGeometry(0, 0, 300, 200);
    auto* grid = new QGridLayout(m_groupBox);
    auto* title = label(m_groupBox, "tiltleLab", langText(Lang::ResultTitle));
    title->setStyleSheet(QStringLiteral("font-weight:bold"));
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(label(m_groupBox, "sumLab", langText(Lang::ResultTotal)), 1, 0);
    grid->addWidget(m_sum = label(m_groupBox, "sumDataLab", QString()), 1, 1);
    grid->addWidget(label(m_groupBox, "succeLab", langText(Lang::ResultSucceeded)), 2, 0);
    grid->addWidget(m_success = label(m_groupBox, "sucDataLab", QString()), 2, 1);
    grid->addWidget(label(m_groupBox, "failLab", langText(Lang::ResultFailed)), 3, 0);
    grid->addWidget(m_fail = label(m_groupBox, "failDataLab", QString()), 3, 1);
    auto* ok = new QPushButton(langText(Lang::Ok), m_groupBox);
    ok->setObjectName(QStringLiteral("pushButton"));
    grid->addWidget(ok, 4, 1, Qt::AlignRight);
    connect(m_groupBox, &QGroupBox::clicked, this, &d_msg::on_groupBox_clicked);
    connect(ok, &QPushButton::clicked, this, &d_msg::on_pushButton_clicked);
    // Each new dialog replaces the earlier one as last(), even while that one is still shown.
    g_last = this;
}

void d_msg::setCounts(int failed, int succeeded, int total)
{
    // Arguments come failed first: setCounts(2, 8, 10) shows total 10, succeeded 8 and failed 2.
    m_fail->setText(QString::number(failed));
    m_success->setText(QString::number(succeeded));
    m_sum->setText(QString::number(total));
}

d_msg* d_msg::last()
{
    return g_last;
}

void d_msg::on_groupBox_clicked()
{
    close();
}

void d_msg::on_pushButton_clicked()
{
    close();
}
