#pragma once

#include <QWidget>

struct AppSettings;
class QLabel;

// What the settings window needs of each page: show the record's values, say when the record changed, and
// set its texts again when the interface language changes.
class SettingsPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPageWidget(QWidget* parent);

    // Fills the page from the settings record (the window calls it each time the page is shown).
    virtual void load(AppSettings& settings) = 0;

signals:
    // The page has put new values into the settings record; the main window saves them.
    void writeINI();

protected:
    // Sets every text of the page from the language table in the current language.
    virtual void retranslate() = 0;
    void changeEvent(QEvent* event) override;

    // The page title in the top-left corner of the page.
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title;
};

// Sends a language change to every window of the program, open or hidden: each sets its texts again from the
// language table (the program's texts are its own table, not Qt translation files).
void announceLanguageChange();
