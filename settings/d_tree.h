#pragma once

#include <QList>
#include <QWidget>

class d_treeItem;

// The settings navigation column: six entries on a white ground, one per page.
class d_tree : public QWidget
{
    Q_OBJECT
public:
    explicit d_tree(QWidget* parent = nullptr);

    const QList<d_treeItem*>& items() const { return m_items; }
    // Sets the captions that come from the language table again, in the current language.
    void retranslate();

signals:
    void sendShow(d_treeItem* item);

private:
    void addItem(const QString& icon, const QString& caption);

    QList<d_treeItem*> m_items;
    // Where the next entry goes; each tree has its own, so a second tree starts at the top as well.
    int m_nextX = 10;
    int m_nextY = 40;
};
