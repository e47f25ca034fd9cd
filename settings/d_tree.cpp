/*
 * Builds the settings navigation column: one clickable entry per settings page, stacked downward,
 * each press passed on as sendShow, with captions that can be refreshed after a language change.
 */
#include "d_tree.h"

#include "LangTable.h"
#include "Picture.h"
#include "SettingsPages.h"
#include "d_treeItem.h"

#include <QGroupBox>

d_tree::d_tree(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("d_tree"));
    setAccessibleName(QStringLiteral("settings navigation"));
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(255, 255, 255, 255)));
    setPalette(pal);
    setAutoFillBackground(true);
    for (const SettingsPageInfo& page : settingsPages())
        addItem(QString::fromLatin1(page.icon), settingsPageCaption(page.page));
}

void d_tree::addItem(const QString& icon, const QString& caption)
{
    const QImage image = loadPicture(icon);
    auto* frame = new QGroupBox(this);
    frame->setFixedSize(203, 46);
    // The frame sits 3 pixels up and left of the entry and reaches 3 below it. The first entry at
    // (10, 40) gets its frame at (7, 37), sized 203 by 46.
    frame->move(m_nextX - 3, m_nextY - 3);
    auto* item = new d_treeItem(image, caption, this);
    item->setObjectName(QStringLiteral("treeItem%1").arg(m_items.size()));
    item->setFixedSize(200, 40);
    item->move(m_nextX, m_nextY);
    // Entries are 50 apart, so the second one starts at y 90.
    m_nextY += 50;
    connect(item, &d_treeItem::showWin, this, &d_tree::sendShow);
    m_items.append(item);
}

void d_tree::retranslate()
{
    const QList<SettingsPageInfo> pages = settingsPages();
    // Captions are matched by index, which holds because the entries were added in settingsPages
    // order.
    for (qsizetype i = 0; i < m_items.size() && i < pages.size(); ++i)
        m_items[i]->setCaption(settingsPageCaption(pages[i].page));
}
