#pragma once

#include "SettingsPageWidget.h"

#include <QList>

#include <atomic>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItemModel;

// One network of a scan, as the list shows it.
struct ScannedNetwork {
    int state = 0; // 0 unknown, 1 available, 2 current, 3 forbidden (3GPP TS 27.007 +COPS=?)
    QString name;
    QString numeric;
    int accessTechnology = -1;
};

// Registration: automatic, or by hand on a network ID; the search lists the networks around with their
// state, and the history the networks registered on before.
class network : public SettingsPageWidget
{
    Q_OBJECT
public:
    explicit network(QWidget* parent = nullptr);

    void load(AppSettings& settings) override;
    bool isBusy() const { return m_busy; }
    QStandardItemModel* results() const { return m_model; }

    // The access technology's name (<AcT> of 3GPP TS 27.007).
    static QString technologyName(int act);

public slots:
    void on_handRAD_clicked();
    void on_autoRAD_clicked();
    void on_regBtn_clicked();
    void on_serchBtn_clicked();
    void on_cancelBtn_clicked();
    void on_lishiBtn_clicked();
    void on_serviceList_clicked(const QModelIndex& index);

signals:
    // A card operation of the page finished (tests wait for it).
    void cardDone();

protected:
    void retranslate() override;

private:
    void setManual(bool manual);
    void setBusy(bool busy);
    void readRegistration();
    void showScan(int result, const QList<ScannedNetwork>& networks);
    // `result`: the first failed step's DevCommand result, or DEV_OK.
    void registered(int result, const QString& id);
    void rememberNetwork(const QString& numeric, const QString& name);
    QString stateText(int state) const;
    void box(const QString& text);

    bool m_busy = false;
    std::shared_ptr<std::atomic_bool> m_scanCancelled;
    QList<ScannedNetwork> m_lastScan;

    QGroupBox* m_regGB;
    QRadioButton* m_auto;
    QRadioButton* m_hand;
    QPushButton* m_reg;
    QLabel* m_idLab;
    QLabel* m_pinDLab;
    QLineEdit* m_id;
    QLineEdit* m_pindian;
    QLabel* m_regState;
    QGroupBox* m_serchGB;
    QPushButton* m_serch;
    QPushButton* m_lishi;
    QPushButton* m_cancel;
    QProgressBar* m_progress;
    QLabel* m_scanNote;
    QListView* m_list;
    QStandardItemModel* m_model;
};

// The networks registered on before, newest first, kept in AppSetting.ini ([NetWork] History): "ID name".
QStringList networkHistory();
