#pragma once

#include "ContactImport.h"

#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
// The import from an address book: the field mapping (left the address book's fields, right which of
// them each phone-book field reads), the address book to read (a vCard file or folder, remembered), and
// the import itself, which runs off the GUI thread. When the contacts are in, the dialog closes and the
// caller shows the counts; Cancel or Escape during the import stops it (nothing is inserted) and closes.
class d_outimport : public QDialog
{
    Q_OBJECT
public:
    // `databasePath` is the phone book the contacts go into.
    d_outimport(QWidget* parent, const QString& databasePath);
    ~d_outimport() override;

    bool isImporting() const { return m_worker != nullptr; }
    // What the import did, once it ran to its end; empty before, and after a cancel.
    const std::optional<ImportOutcome>& outcome() const { return m_outcome; }

public slots:
    void on_inBtn_clicked();
    void on_outBtn_clicked();
    void on_OKBtn_clicked();
    void on_cancelBtn_clicked();
    void on_browseBtn_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void reject() override;

private:
    void buildTables();
    void setBusy(bool busy);
    void finished(const ImportOutcome& outcome);
    bool reportSourceError(int error);
    void stopImport();

    QString m_databasePath;
    std::optional<ImportOutcome> m_outcome;
    // Set by the GUI thread to stop the import; read by it through std::atomic_ref. Shared with the worker.
    std::shared_ptr<int32_t> m_cancel;
    QTableWidget* m_pcValueList;
    QTableWidget* m_outValueList;
    QPushButton* m_buttons[4]; // inBtn, outBtn, OKBtn, cancelBtn
    QLineEdit* m_source;
    QPushButton* m_browse;
    QLabel* m_status;
    QProgressBar* m_progress;
    QThread* m_worker = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
