/*
 * Builds the contact picker: a tree of phone book groups and contacts next to a list of numbers,
 * with OK and Cancel below. Clicking column 0 of the tree rebuilds the list from the model's
 * checked list. OK joins the listed numbers with ";", emits sendAllPhone and closes. With readSim,
 * the SIM book is read through CardThread, and its result callback adds the entries to the model
 * and emits simRead. Each time it is shown, the dialog is centred over its outermost ancestor and
 * kept inside the screen's available area.
 */
#include "SeleContect.h"

#include "Card.h"
#include "CardThread.h"
#include "LangTable.h"
#include "Log.h"
#include "MessageBox.h"
#include "PhoneBookStore.h"
#include "SimPhoneBook.h"
#include "treeModel.h"

#include <QScreen>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

SeleContect::SeleContect(PhoneBookStore& store, QWidget* parent, bool readSim) : QDialog(parent)
{
    setObjectName(QStringLiteral("SeleContect"));
    resize(519, 385);
    setWindowTitle(langText(Lang::PickContactsTitle));
    bool ok = true;
    m_model = new treeModel(store, this, &ok);
    // The model's constructor returns before adding any rows when the store cannot be opened, so
    // after this message the picker shows an empty tree.
    if (!ok)
        MessageBox::information(nullptr, langText(Lang::ErrorTitle), langText(Lang::DatabaseOpenFailed),
                                QMessageBox::Ok);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new QTreeView(splitter);
    m_tree->setObjectName(QStringLiteral("treeView"));
    m_tree->setHeaderHidden(true);
    m_tree->setStyleSheet(QStringLiteral("QTreeView::item{height: 20px;}"));
    m_tree->setModel(m_model);
    // Column 1 holds each item's value (a contact's number), so only names show.
    m_tree->setColumnHidden(1, true);
    m_tree->expandAll();
    m_list = new QListWidget(splitter);
    m_list->setObjectName(QStringLiteral("listWidget"));
    layout->addWidget(splitter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* okButton = new QPushButton(langText(Lang::Ok), this);
    okButton->setObjectName(QStringLiteral("pbOK"));
    auto* cancelButton = new QPushButton(langText(Lang::Cancel), this);
    cancelButton->setObjectName(QStringLiteral("pbCanel"));
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    connect(m_tree, &QTreeView::clicked, this, &SeleContect::on_treeView_clicked);
    connect(okButton, &QPushButton::clicked, this, &SeleContect::on_pbOK_clicked);
    connect(cancelButton, &QPushButton::clicked, this, &SeleContect::on_pbCanel_clicked);
    if (!readSim)
        return;
    // The lambdas capture the shared_ptr by value, so the book stays alive until both the
    // card-thread work and the result callback have dropped it.
    auto book = std::make_shared<SimBook>();
    CardThread::instance().run(
        this, [book] { return readSimBook(Card::instance(), book.get()); },
        [this, book](int result) {
            // A non-zero result leaves the model as it was and reports simRead(false).
            if (result != 0) {
                writeLog(QStringLiteral("contact picker: SIM phone book read failed %1").arg(result));
                emit simRead(false);
                return;
            }
            m_model->setSimEntries(book->entries);
            m_tree->setColumnHidden(1, true);
            // expandAll only covers the items that existed when it ran, so the newly added SIM
            // entries are expanded here.
            m_tree->expandAll();
            emit simRead(true);
        });
}

// Over the middle of the main window (the outermost one it belongs to, whatever dialog opened it), and never
// past the edges of its screen.
void SeleContect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const QWidget* owner = parentWidget();
    // Climbs to the top-level window, however many dialogs lie in between.
    while (owner && owner->parentWidget())
        owner = owner->parentWidget();
    QRect area = owner ? owner->frameGeometry() : QRect();
    if (const QScreen* screen = owner ? owner->screen() : this->screen()) {
        const QRect available = screen->availableGeometry();
        // With no owner the QRect is invalid, so the whole available screen is used.
        area = area.isValid() ? area.intersected(available) : available;
        QRect placed(QPoint(), frameGeometry().size());
        placed.moveCenter(area.center());
        // Example: screen right edge at 1919 and a 520-wide frame centred at x 1800 gives right
        // 2059, which is pulled back to 1919 (left 1400). Left and top are clamped last, so a
        // dialog larger than the screen keeps its top-left corner visible.
        placed.moveRight(std::min(placed.right(), available.right()));
        placed.moveBottom(std::min(placed.bottom(), available.bottom()));
        placed.moveLeft(std::max(placed.left(), available.left()));
        placed.moveTop(std::max(placed.top(), available.top()));
        move(placed.topLeft());
    }
}

SeleContect::~SeleContect() = default;

void SeleContect::on_treeView_clicked(const QModelIndex& index)
{
    if (index.column() != 0)
        return;
    m_list->clear();
    // A ticked row with an empty value, such as a group, adds nothing. A number ticked under two
    // groups is listed twice.
    for (const QPersistentModelIndex& ticked : std::as_const(m_model->checkedList)) {
        const QString number = m_model->value(ticked);
        if (!number.isEmpty())
            m_list->addItem(number);
    }
}

void SeleContect::on_pbOK_clicked()
{
    QStringList numbers;
    for (int row = 0; row < m_list->count(); ++row)
        numbers.append(m_list->item(row)->text());
    // With nothing listed, an empty string is emitted.
    emit sendAllPhone(numbers.join(QLatin1Char(';')));
    close();
}

void SeleContect::on_pbCanel_clicked()
{
    close();
}
