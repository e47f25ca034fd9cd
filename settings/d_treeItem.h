#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

// One entry of the settings navigation column: an icon and a caption. The caption is also the key by which
// the settings window picks the page.
class d_treeItem : public QWidget
{
    Q_OBJECT
public:
    d_treeItem(const QImage& image, const QString& caption, QWidget* parent);

    QString caption() const;
    void setCaption(const QString& caption);
    // The highlight a press sets; the window removes it from the other entries.
    void setHighlighted(bool on);
    bool isHighlighted() const { return autoFillBackground(); }

signals:
    void showWin(d_treeItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_icon;
    QLabel* m_caption;
};
