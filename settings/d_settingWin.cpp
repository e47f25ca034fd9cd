/*
 * Runs the settings window, with a fixed frame and a navigation tree on the left and one page at a
 * time at kPagePos. Pages are made on first use by ensurePage and kept in m_pages, indexed by
 * SettingsPage, for the life of the window. A tree click is turned into the entry's index, then
 * into a page through settingsPages(), and handed to showPage. showPage hides every page, then
 * shows the chosen one and reloads it from the settings record. A save request from any page is
 * passed on as d_writeSign.
 */
#include "d_settingWin.h"

#include "AppSettings.h"
#include "LangTable.h"
#include "PIN.h"
#include "SMS.h"
#include "SettingsPageWidget.h"
#include "Update.h"
#include "d_tree.h"
#include "d_treeItem.h"
#include "general.h"
#include "internet.h"
#include "network.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// The tree column spans x 55 to 195 (55 + 140), so pages start just right of it at x 200.
constexpr QPoint kPagePos(200, 60);

} // namespace

d_settingWin::d_settingWin(QWidget* parent)
    : FramedWindow(langText(Lang::Setting), QStringLiteral(":settingBack"), parent), m_tree(nullptr),
      m_layout(new QHBoxLayout), m_frameBox(new QGroupBox(this))
{
    setObjectName(QStringLiteral("d_settingWin"));
    m_frameBox->setFixedSize(150, 380);
    m_frameBox->move(50, 65);
    m_tree = new d_tree(this);
    m_tree->setFixedSize(140, 370);
    m_tree->move(55, 70);
    // Only the general page exists from the start, hidden until d_resh or a click shows it; the
    // other slots stay null.
    ensurePage(SettingsPage::General)->hide();
    connect(m_tree, &d_tree::sendShow, this, &d_settingWin::d_showWin);
    hide();
}

d_settingWin::~d_settingWin()
{
    // m_layout was made without a parent here, so no widget deletes it and the window must.
    delete m_layout;
}

SettingsPageWidget* d_settingWin::ensurePage(SettingsPage which)
{
    // A reference into the array, so the page made below is stored in its slot and later calls
    // return it.
    SettingsPageWidget*& page = m_pages[static_cast<std::size_t>(which)];
    if (page)
        return page;
    switch (which) {
    case SettingsPage::General:
        page = new general(this);
        break;
    case SettingsPage::Internet:
        page = new internet(this);
        break;
    case SettingsPage::Pin:
        page = new PIN(this);
        break;
    case SettingsPage::Network:
        page = new network(this);
        break;
    case SettingsPage::Sms:
        page = new SMS(this);
        break;
    case SettingsPage::Update:
        page = new Update(this);
        break;
    }
    // Connected once per page, since a slot is filled only once.
    connect(page, &SettingsPageWidget::writeINI, this, &d_settingWin::d_writeSign);
    page->move(kPagePos);
    return page;
}

void d_settingWin::loadPage(SettingsPageWidget* page)
{
    if (m_settings)
        page->load(*m_settings);
}

void d_settingWin::showPage(SettingsPage which)
{
    for (SettingsPageWidget* page : m_pages) {
        if (page)
            page->hide();
    }
    if (SettingsPageWidget* page = ensurePage(which)) {
        page->move(kPagePos);
        page->show();
        // Without a settings record the page keeps whatever its fields already hold.
        loadPage(page);
    }
}

// Pages are picked by the entry's place in the column rather than by its caption, so a click still finds
// its page after the language (and with it the caption) changed.
void d_settingWin::d_showWin(d_treeItem* item)
{
    const QList<d_treeItem*>& items = m_tree->items();
    const qsizetype index = items.indexOf(item);
    const QList<SettingsPageInfo> pages = settingsPages();
    // An item not in the tree gives -1, and entries past the end of settingsPages() have no page;
    // both are ignored.
    if (index < 0 || index >= pages.size())
        return;
    showPage(pages[index].page);
    for (d_treeItem* other : items) {
        if (other != item)
            other->setHighlighted(false);
    }
}

// Opening the view shows the general page, fresh from the record: a view with no page at all would leave
// the user guessing where to click.
void d_settingWin::d_resh()
{
    for (SettingsPage which :
         {SettingsPage::Internet, SettingsPage::Sms, SettingsPage::Network, SettingsPage::Pin, SettingsPage::Update}) {
        if (SettingsPageWidget* p = page(which))
            p->hide();
    }
    if (SettingsPageWidget* general = page(SettingsPage::General)) {
        loadPage(general);
        general->move(kPagePos);
        general->show();
    }
    const QList<d_treeItem*>& items = m_tree->items();
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setHighlighted(i == 0);
}

void d_settingWin::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_tree->retranslate();
        titleLabel()->setText(langText(Lang::Setting));
    }
    FramedWindow::changeEvent(event);
}
