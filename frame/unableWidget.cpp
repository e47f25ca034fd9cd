/*
 * Builds the veil from its Designer form, which the widget owns through a unique_ptr.
 */
#include "unableWidget.h"

#include "ui_unableWidget.h"

unableWidget::unableWidget(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::unableWidget>())
{
    ui->setupUi(this);
}

// Defaulted here, where Ui::unableWidget is complete, so the unique_ptr can delete it.
unableWidget::~unableWidget() = default;
