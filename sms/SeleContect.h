#pragma once

#include <QDialog>
#include <QModelIndex>

class PhoneBookStore;
class QListWidget;
class QPushButton;
class QTreeView;
class treeModel;

// Picks recipients from the phone book: groups with their contacts, the contacts in no group and, with a
// card there, the SIM's entries, as a tree of tick boxes; the numbers of the ticked contacts beside it; OK
// hands them over joined by ";". Closing only hides the picker, so its ticks stay for the next showing.
// It opens over the middle of the window it belongs to.
class SeleContect : public QDialog
{
    Q_OBJECT
public:
    // With `readSim`, the SIM's entries are read on the card thread and join the tree when they arrive.
    explicit SeleContect(PhoneBookStore& store, QWidget* parent = nullptr, bool readSim = false);
    ~SeleContect() override;

    treeModel* model() const { return m_model; }
    QListWidget* listWidget() const { return m_list; }

signals:
    // The SIM's entries were read (ok) or the card refused.
    void simRead(bool ok);

    void sendAllPhone(const QString& phones);

public slots:
    void on_treeView_clicked(const QModelIndex& index);
    void on_pbOK_clicked();
    void on_pbCanel_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    treeModel* m_model;
    QTreeView* m_tree;
    QListWidget* m_list;
};
