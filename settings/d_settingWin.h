#pragma once

#include "FramedWindow.h"

struct AppSettings;

// The settings view: navigation column on the left, one settings page at a time on the right.
class d_settingWin : public FramedWindow
{
    Q_OBJECT
public:
    explicit d_settingWin(QWidget* parent = nullptr);

    // The process's settings record (not owned); the pages read and change it.
    void setSettings(AppSettings* settings) { m_settings = settings; }
    AppSettings* settings() const { return m_settings; }

signals:
    void d_hide();
    void d_readSign();
    void d_writeSign();

public slots:
    // Brings the pages up to date with the settings record when the view is brought up.
    void d_resh();

private:
    AppSettings* m_settings = nullptr;
};
