#pragma once

#include <QMainWindow>

#include <memory>

struct AppSettings;
class d_setINI;

// The program's one top-level window: it owns the settings record and store and every other window.
class d_mainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit d_mainWindow(QWidget* parent = nullptr);
    ~d_mainWindow() override;

signals:
    void setStat(bool);

public slots:
    void SignalReadPara();
    void SignalSavePara();
    void initLang();

private:
    void openSettingFiles();

    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<d_setINI> m_store;
};
