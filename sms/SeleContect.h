#pragma once

#include <QDialog>
#include <QModelIndex>

class PhoneBookStore;
class QListWidget;
class QPushButton;
class QTreeView;
class treeModel;

// Picks recipients from the phone book: groups with their contacts as a tree of tick boxes, the numbers
// of the ticked contacts beside it; OK hands them over joined by ";". Closing only hides the picker, so
// its ticks stay for the next showing.
class SeleContect : public QDialog
{
    Q_OBJECT
public:
    explicit SeleContect(PhoneBookStore& store, QWidget* parent = nullptr);
    ~SeleContect() override;

    treeModel* model() const { return m_model; }
    QListWidget* listWidget() const { return m_list; }

signals:
    void sendAllPhone(const QString& phones);

public slots:
    void on_treeView_clicked(const QModelIndex& index);
    void on_pbOK_clicked();
    void on_pbCanel_clicked();

private:
    treeModel* m_model;
    QTreeView* m_tree;
    QListWidget* m_list;
};
