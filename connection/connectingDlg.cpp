#include "connectingDlg.h"

#include "LangTable.h"
#include "Picture.h"
#include "ui_connectingDlg.h"

connectingDlg::connectingDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::connectingDlg>())
{
    ui->setupUi(this);
    ui->label->setPixmap(QPixmap::fromImage(loadPicture(QStringLiteral(":/images/netconnected.jpg"))));
    ui->pbRedial->setText(langText(Lang::Multiplex));
    ui->pbCannel->setText(langText(Lang::Cancel));
    connect(ui->pbRedial, &QPushButton::clicked, this, &connectingDlg::netDial);
}

connectingDlg::~connectingDlg() = default;

void connectingDlg::netDial()
{
    // The dial sequence belongs to the connection work; until it lands the dialog only comes up.
    show();
}

void connectingDlg::disDial()
{
    // The hang-up sequence belongs to the connection work; until it lands the dialog only comes up.
    show();
}
