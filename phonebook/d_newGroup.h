#pragma once

#include <QDialog>

class PhoneBookStore;
class QLabel;
class QLineEdit;

// Asks for a group name: creates a group (mode 0), renames one (mode 1), or hands the typed name on
// through d_next for a copy or move (mode 2). Made with the grey veil as its parent, which it closes with
// itself.
class d_newGroup : public QDialog
{
    Q_OBJECT
public:
    enum Mode { NewGroup = 0, Rename = 1, Pick = 2 };

    d_newGroup(QWidget* parent, PhoneBookStore& store, const QString& name, int mode);

    void setTitle(const QString& title);
    QString pickedName() const { return m_picked; }

signals:
    void d_next(QString name);

public slots:
    void on_pushButton_2_clicked();
    void on_addBtn_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void finish();

    PhoneBookStore& m_store;
    QString m_name;
    int m_mode;
    QString m_picked;
    QLabel* m_title;
    QLineEdit* m_groupName;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
