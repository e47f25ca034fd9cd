/*
 * Builds a small frameless dialog with a title, a name field and Add/Cancel buttons, and on Add
 * acts on the PhoneBookStore according to the mode fixed at construction. NewGroup checks the name
 * for emptiness and duplicates before createGroup, Rename hands the original and the typed name to
 * renameGroup, and any other mode keeps the text in m_picked and emits d_next. Every path that
 * leaves through finish closes the parent widget along with the dialog. The mouse handlers let the
 * user drag the window, which has no title bar.
 */
#include "d_newGroup.h"

#include "LangTable.h"

#include "DialogStyle.h"
#include "MessageBox.h"
#include "PhoneBookStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

d_newGroup::d_newGroup(QWidget* parent, PhoneBookStore& store, const QString& name, int mode)
    : QDialog(parent, Qt::FramelessWindowHint), m_store(store), m_name(name), m_mode(mode)
{
    setObjectName(QStringLiteral("d_newGroup"));
    setFixedSize(300, 130);
    setStyleSheet(phoneDialogStyle());
    auto* column = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleLab"));
    m_title->setStyleSheet(QStringLiteral("font-weight:bold"));
    m_title->setTextFormat(Qt::PlainText);
    column->addWidget(m_title);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(langText(Lang::GroupNameLabel), this);
    label->setObjectName(QStringLiteral("label"));
    // The field starts with `name`, so Rename shows the group's current name; callers that create
    // or pick pass an empty string.
    m_groupName = new QLineEdit(name, this);
    m_groupName->setObjectName(QStringLiteral("groupName"));
    row->addWidget(label);
    row->addWidget(m_groupName);
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(langText(Lang::Add), this);
    add->setObjectName(QStringLiteral("addBtn"));
    // Being the default button, Enter in the name field triggers Add.
    add->setDefault(true);
    auto* cancel = new QPushButton(langText(Lang::Cancel), this);
    cancel->setObjectName(QStringLiteral("pushButton_2"));
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &d_newGroup::on_addBtn_clicked);
    connect(cancel, &QPushButton::clicked, this, &d_newGroup::on_pushButton_2_clicked);
}

void d_newGroup::setTitle(const QString& title)
{
    m_title->setText(title);
}

void d_newGroup::finish()
{
    if (parentWidget())
        parentWidget()->close();
    close();
}

void d_newGroup::on_pushButton_2_clicked()
{
    finish();
}

void d_newGroup::on_addBtn_clicked()
{
    const QString text = m_groupName->text();
    // Only creation validates the text; the other modes use it as typed.
    if (m_mode == NewGroup) {
        if (text.isEmpty()) {
            MessageBox::information(this, langText(Lang::WarningTitle), langText(Lang::GroupNameEmpty));
            return;
        }
        if (m_store.groupExists(text)) {
            MessageBox::information(this, langText(Lang::WarningTitle), langText(Lang::GroupExists));
            return;
        }
        m_store.createGroup(text);
    } else if (m_mode == Rename) {
        m_store.renameGroup(m_name, text);
    } else {
        // m_picked is set before the signal, so pickedName() already returns the name to any slot
        // that runs for d_next.
        m_picked = text;
        emit d_next(text);
    }
    finish();
}

void d_newGroup::mousePressEvent(QMouseEvent* event)
{
    // Offset of the window's top-left from the cursor in global coordinates; mouseMoveEvent
    // subtracts it so the window keeps its grab point. Pressing at (400,300) with the window at
    // (250,150) gives (150,150); moving to (410,320) puts the window at (260,170).
    m_dragOffset = event->globalPosition().toPoint() - pos();
    m_dragging = true;
}

void d_newGroup::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void d_newGroup::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}
