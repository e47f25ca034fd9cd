#pragma once

#include "FramedWindow.h"
#include "SettingsPages.h"

#include <array>

struct AppSettings;
class QGroupBox;
class QHBoxLayout;
class SettingsPageWidget;
class d_tree;
class d_treeItem;

// The settings view: navigation column on the left, one settings page at a time on the right. The general
// page is made with the window, the others when their entry is first clicked; pages live as long as the
// window, so values typed and not saved stay in their fields until the page is shown again.
class d_settingWin : public FramedWindow
{
    Q_OBJECT
public:
    explicit d_settingWin(QWidget* parent = nullptr);
    ~d_settingWin() override;

    // The process's settings record (not owned); the pages read and change it.
    void setSettings(AppSettings* settings) { m_settings = settings; }
    AppSettings* settings() const { return m_settings; }

    d_tree* tree() const { return m_tree; }
    // The page of an entry, null until it was first shown.
    SettingsPageWidget* page(SettingsPage which) const { return m_pages[static_cast<std::size_t>(which)]; }
    // Shows a page as a click on its entry does.
    void showPage(SettingsPage which);

signals:
    void d_hide();
    void d_readSign();
    void d_writeSign();

public slots:
    void d_showWin(d_treeItem* item);
    // Brings the general page up to date with the settings record and hides the others.
    void d_resh();

protected:
    void changeEvent(QEvent* event) override;

private:
    SettingsPageWidget* ensurePage(SettingsPage which);
    void loadPage(SettingsPageWidget* page);

    d_tree* m_tree;
    QHBoxLayout* m_layout;
    QGroupBox* m_frameBox;
    std::array<SettingsPageWidget*, 6> m_pages{};
    AppSettings* m_settings = nullptr;
};
