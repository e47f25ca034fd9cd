#pragma once

#include <QDialog>
#include <QStringList>

class PhoneBookStore;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class SeleContect;
class SmsSender;
class SmsStore;
class StandardTableModel;
struct SmsRecord;

// Whether the card can send to `number` as typed (no blanks, at most 20 digits, "+" only in front).
bool isRecipientNumber(const QString& number);

// Writes and sends a message: recipients typed (";" between them) or picked from the phone book, the
// text with a live count of characters and parts, Send, Save (a draft) and Cancel. Sending runs on the
// card thread; every message lands in the send box as sent or failed, and a failure is said with its
// reason. Sending an edited draft removes the draft.
class Dlg_SendMsg : public QDialog
{
    Q_OBJECT
public:
    // `model` and `store` are the manager's; without a model the dialog reads its own from the store.
    Dlg_SendMsg(QWidget* parent, StandardTableModel* model, SmsStore* store);
    ~Dlg_SendMsg() override;

    void setReceivers(const QStringList& numbers);
    void setForwardText(const QString& text);
    void setMessage(const QString& number, const QString& text);
    // The message being written is the draft with this store id (an edit from the draft box).
    void setDraft(qint64 id) { m_draftId = id; }

    int messageCount() const { return m_messageCount; }
    int wordCount() const { return m_wordCount; }
    QStringList recipients() const { return m_recipients; }
    bool isSending() const;
    // A card is there: the picker lists the SIM's entries too.
    void setSimPresent(bool present) { m_simPresent = present; }
    SeleContect* picker();

public slots:
    void FlashCountWordNumber();
    void FlashCountSmsNumber();
    void SendMsg();
    void SaveMsg();
    void getPersonList(const QString& phones);

    // While a send is under way the dialog stays: each message must land in the send box.
    void reject() override;

signals:
    // The store changed (a message sent, a draft saved or removed): the folders are counted again.
    void storeChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showCounter();
    void messageDone(const SmsRecord& record, int result);
    void sendFinished(int failed, int firstFailure);
    void removeDraft();

    QLabel* m_lbSendTo;
    QLineEdit* m_sendTo;
    QPushButton* m_select;
    QTextEdit* m_text;
    QPushButton* m_send;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QLabel* m_counter;
    QProgressBar* m_progress;
    int m_messageCount = 0;
    int m_wordCount = 0;
    QStringList m_recipients;
    QString m_recipientText;
    StandardTableModel* m_model;
    SmsStore* m_store;
    SmsStore* m_ownStore = nullptr;
    PhoneBookStore* m_book = nullptr;
    SeleContect* m_picker = nullptr;
    SmsSender* m_sender;
    qint64 m_draftId = 0;
    bool m_simPresent = false;
};
