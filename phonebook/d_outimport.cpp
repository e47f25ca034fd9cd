/*
 * Shows a dialog that maps phone-book fields to address-book columns, takes a vCard source path
 * remembered in AppSetting.ini, and runs the import on a worker QThread. OK reads six mapped names
 * from the right table, turns them into codes with importFieldCodes, locks the inputs with setBusy
 * and hands database, source, codes, a progress callback and a shared cancel flag to
 * importFromAddressBook. Progress is posted back to the GUI thread, and QThread::finished brings
 * the ImportOutcome to finished(), which reports a source error and stays open or stores the
 * outcome and accepts. Cancel, Escape and destruction raise the flag.
 */
#include "d_outimport.h"

#include "ContactImport.h"
#include "DialogStyle.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "contactsync.h"
#include "d_setINI.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>

namespace {

const char* const kHeaderStyle = "QHeaderView::section {background-color:qlineargradient(spread:pad,"
                                 "x1:0, y1:1, x2:1, y2:0, stop:0 rgba(0, 0, 0, 0),"
                                 " stop:1 rgba(0, 0, 0, 0));padding-left: 4px;border: 1px solid #6c6c6c;}";

// Where the address book the user chose last is remembered.
const char* const kSettingsGroup = "PhoneBook";
const char* const kSourceKey = "ImportSource";

QTableWidget* table(QWidget* parent, const char* name, const QStringList& headers)
{
    // Ten rows are made up front; buildTables fills one row per ImportFields entry.
    auto* t = new QTableWidget(10, static_cast<int>(headers.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setHorizontalHeaderLabels(headers);
    t->setShowGrid(false);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setStyleSheet(QLatin1String(kHeaderStyle));
    return t;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

d_outimport::d_outimport(QWidget* parent, const QString& databasePath)
    : QDialog(parent, Qt::FramelessWindowHint), m_databasePath(databasePath)
{
    setObjectName(QStringLiteral("d_outimport"));
    setFixedSize(520, 430);
    setStyleSheet(phoneDialogStyle());
    auto* column = new QVBoxLayout(this);
    auto* group = new QGroupBox(langText(Lang::FieldMapping), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto* groupColumn = new QVBoxLayout(group);
    auto* hint = new QLabel(langText(Lang::FieldMappingHint), group);
    hint->setObjectName(QStringLiteral("label"));
    hint->setWordWrap(true);
    groupColumn->addWidget(hint);
    auto* tables = new QHBoxLayout;
    // Left: one column listing the address book's fields. Right: each phone-book field and the
    // field it reads.
    m_pcValueList = table(group, "pcValueList", {langText(Lang::FieldValue)});
    m_outValueList = table(group, "outValueList", {langText(Lang::FieldFrom), langText(Lang::FieldColumn)});
    auto* arrows = new QVBoxLayout;
    m_buttons[0] = button(group, "inBtn", QStringLiteral(">>"));
    m_buttons[1] = button(group, "outBtn", QStringLiteral("<<"));
    arrows->addStretch();
    arrows->addWidget(m_buttons[0]);
    arrows->addWidget(m_buttons[1]);
    arrows->addStretch();
    tables->addWidget(m_pcValueList);
    tables->addLayout(arrows);
    tables->addWidget(m_outValueList);
    groupColumn->addLayout(tables);
    column->addWidget(group);

    auto* sourceRow = new QHBoxLayout;
    auto* sourceLabel = new QLabel(langText(Lang::ImportSource), this);
    // Starts with the path that the last OK saved under PhoneBook/ImportSource.
    m_source = new QLineEdit(
        d_setINI(QStringLiteral("AppSetting.ini")).readValue(QLatin1String(kSettingsGroup), QLatin1String(kSourceKey)),
        this);
    m_source->setObjectName(QStringLiteral("sourceTxt"));
    m_browse = button(this, "browseBtn", langText(Lang::Browse));
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(m_source, 1);
    sourceRow->addWidget(m_browse);
    column->addLayout(sourceRow);

    auto* bottom = new QHBoxLayout;
    m_status = new QLabel(langText(Lang::ImportingDatabase), this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->hide();
    m_buttons[2] = button(this, "OKBtn", langText(Lang::Ok));
    m_buttons[3] = button(this, "cancelBtn", langText(Lang::Cancel));
    bottom->addWidget(m_status);
    bottom->addWidget(m_progress, 1);
    bottom->addStretch();
    bottom->addWidget(m_buttons[2]);
    bottom->addWidget(m_buttons[3]);
    column->addLayout(bottom);
    // Runs after both tables exist, since it fills them.
    buildTables();

    connect(m_buttons[0], &QPushButton::clicked, this, &d_outimport::on_inBtn_clicked);
    connect(m_buttons[1], &QPushButton::clicked, this, &d_outimport::on_outBtn_clicked);
    connect(m_buttons[2], &QPushButton::clicked, this, &d_outimport::on_OKBtn_clicked);
    connect(m_buttons[3], &QPushButton::clicked, this, &d_outimport::on_cancelBtn_clicked);
    connect(m_browse, &QPushButton::clicked, this, &d_outimport::on_browseBtn_clicked);
}

// Closing under a running import stops it first; the reader answers the stop within milliseconds.
d_outimport::~d_outimport()
{
    // A QThread must not be destroyed while it runs, so wait comes before delete. m_worker is only
    // non-null here when the finished handler has not run yet.
    if (m_worker) {
        stopImport();
        m_worker->wait();
        delete m_worker;
    }
}

void d_outimport::stopImport()
{
    // m_cancel stays empty until OK is first pressed, so this does nothing before an import.
    // atomic_ref lets the GUI thread write the plain int shared with the worker.
    if (m_cancel)
        std::atomic_ref<int32_t>(*m_cancel).store(1, std::memory_order_relaxed);
}

void d_outimport::buildTables()
{
    m_pcValueList->setColumnWidth(0, 200);
    m_outValueList->setColumnWidth(0, 100);
    // The right table's second column starts as the field's own label, so by default each field
    // reads the field of the same name.
    for (int row = 0; row < static_cast<int>(ImportFields.size()); ++row) {
        const QString label = langText(ImportFields[static_cast<std::size_t>(row)].label);
        m_pcValueList->setItem(row, 0, new QTableWidgetItem(label));
        m_outValueList->setItem(row, 0, new QTableWidgetItem(label));
        m_outValueList->setItem(row, 1, new QTableWidgetItem(label));
    }
}

void d_outimport::on_inBtn_clicked()
{
    const QTableWidgetItem* from = m_pcValueList->currentItem();
    const int row = m_outValueList->currentRow();
    if (row < 0)
        return;
    // With nothing selected on the left, `from` is null and the selected mapping is emptied
    // instead.
    m_outValueList->setItem(row, 1, new QTableWidgetItem(from ? from->text() : QString()));
}

void d_outimport::on_outBtn_clicked()
{
    const int row = m_outValueList->currentRow();
    // Clears the mapping of the selected row and leaves the field's label in column 0.
    if (row >= 0)
        m_outValueList->setItem(row, 1, new QTableWidgetItem(QString()));
}

void d_outimport::on_cancelBtn_clicked()
{
    // The worker is not waited for here; it ends when it sees the flag, and the destructor waits
    // for it.
    stopImport();
    if (parentWidget())
        parentWidget()->close();
    close();
}

// Escape (or closing) during an import stops it: nothing of it is kept.
void d_outimport::reject()
{
    stopImport();
    QDialog::reject();
}

void d_outimport::on_browseBtn_clicked()
{
    // The file dialog opens at the typed path, or at the home folder when the field is empty.
    const QString start = m_source->text().isEmpty() ? QDir::homePath() : m_source->text();
    const QString file = QFileDialog::getOpenFileName(this, langText(Lang::ImportSource), start,
                                                      QStringLiteral("vCard (*.vcf *.vcard);;* (*)"));
    // A cancelled file dialog returns an empty string and leaves the field unchanged.
    if (!file.isEmpty())
        m_source->setText(file);
}

void d_outimport::setBusy(bool busy)
{
    m_status->setVisible(busy);
    m_progress->setVisible(busy);
    // Range (0,0) draws a busy bar; the first progress callback replaces it with a real range.
    m_progress->setRange(0, 0); // busy until the reader has the cards and the inserts begin
    // Cancel stays: it stops the import.
    for (QWidget* w : std::initializer_list<QWidget*>{m_outValueList, m_pcValueList, m_buttons[0], m_buttons[1],
                                                      m_buttons[2], m_source, m_browse})
        w->setEnabled(!busy);
}

void d_outimport::on_OKBtn_clicked()
{
    // The path is saved before the import starts, so it is remembered even when reading it fails.
    const QString source = m_source->text().trimmed();
    if (source.isEmpty()) {
        MessageBox::information(this, langText(Lang::NoticeTitle), langText(Lang::ImportNoSource));
        return;
    }
    d_setINI(QStringLiteral("AppSetting.ini"))
        .writeValue(QLatin1String(kSettingsGroup), QLatin1String(kSourceKey), source);
    QStringList mapped;
    // Exactly six rows are read from column 1; a cell without an item maps to an empty string.
    for (int row = 0; row < 6; ++row) {
        const QTableWidgetItem* item = m_outValueList->item(row, 1);
        mapped.append(item ? item->text() : QString());
    }
    const auto codes = importFieldCodes(mapped);
    setBusy(true);
    // QPointer turns null when the dialog is destroyed, so progress posted afterwards is dropped
    // instead of touching a deleted widget.
    QPointer<d_outimport> self(this);
    auto outcome = std::make_shared<ImportOutcome>();
    // The worker holds its own shared_ptr to the flag, so the int stays alive even if the dialog's
    // m_cancel is replaced or destroyed first.
    auto cancel = std::make_shared<int32_t>(0);
    m_cancel = cancel;
    // Copied so the worker lambda reads no member of the dialog.
    const QString database = m_databasePath;
    m_worker = QThread::create([self, outcome, cancel, database, source, codes] {
        const auto progress = [self](int done, int total) {
            // Queued with qApp as context, the functor runs on the GUI thread, where the progress
            // bar may be touched.
            QMetaObject::invokeMethod(qApp, [self, done, total] {
                if (self) {
                    self->m_progress->setRange(0, total);
                    self->m_progress->setValue(done);
                }
            });
        };
        *outcome = importFromAddressBook(database, source, codes, progress, cancel.get());
    });
    // Queued to the GUI thread by the `this` context. deleteLater is used because the signal comes
    // from the worker object itself; clearing m_worker makes isImporting() false and keeps the
    // destructor from waiting again.
    connect(m_worker, &QThread::finished, this, [this, outcome] {
        m_worker->deleteLater();
        m_worker = nullptr;
        finished(*outcome);
    });
    m_worker->start();
}

// Returns true when it showed a message. A code outside the listed cases falls back to the
// no-source text without the path.
bool d_outimport::reportSourceError(int error)
{
    const QString path = m_source->text().trimmed();
    QString text;
    switch (error) {
    case SYNC_OK:
        return false;
    case SYNC_ERR_SOURCE_MISSING:
        text = langText(Lang::ImportSourceMissing).arg(path);
        break;
    case SYNC_ERR_UNREADABLE:
        text = langText(Lang::ImportUnreadable).arg(path);
        break;
    case SYNC_ERR_TOO_LARGE:
        text = langText(Lang::ImportTooLarge).arg(path);
        break;
    case SYNC_ERR_NOT_VCARD:
        text = langText(Lang::ImportNotVCard).arg(path);
        break;
    default:
        text = langText(Lang::ImportNoSource);
        break;
    }
    MessageBox::information(this, langText(Lang::NoticeTitle), text);
    return true;
}

void d_outimport::finished(const ImportOutcome& outcome)
{
    setBusy(false);
    // A cancel returns with m_outcome still empty; a source error re-enables the inputs and keeps
    // the dialog open.
    if (outcome.cancelled || reportSourceError(outcome.sourceError))
        return; // a wrong address book leaves the dialog open to choose another
    // Stored before accept, so the caller reading outcome() after exec() sees it.
    m_outcome = outcome;
    accept();
}

void d_outimport::mousePressEvent(QMouseEvent* event)
{
    // Drags the frameless dialog exactly as d_newGroup does: cursor offset taken on press and
    // subtracted on move.
    m_dragOffset = event->globalPosition().toPoint() - pos();
    m_dragging = true;
}

void d_outimport::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void d_outimport::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}
