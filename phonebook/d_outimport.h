#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
struct ImportOutcome;

// The import from an address book: the field mapping (left the address book's fields, right which of
// them each phone-book field reads), the address book to read (a vCard file or folder, remembered), and
// the import itself, which runs off the GUI thread and reports its counts in a result dialog.
class d_outimport : public QDialog
{
    Q_OBJECT
public:
    // `resultParent` is the window the result dialog is shown over; `databasePath` the phone book.
    d_outimport(QWidget* parent, QWidget* resultParent, const QString& databasePath);
    ~d_outimport() override;

    bool isImporting() const { return m_worker != nullptr; }

signals:
    // The phone book changed: the window rebuilds its view.
    void imported();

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

    QWidget* m_resultParent;
    QString m_databasePath;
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
