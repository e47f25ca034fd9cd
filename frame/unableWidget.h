#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class unableWidget;
}

// The grey veil a full-size window lays over itself while one of its dialogs is open: the dialog is created
// as a child of the veil, and the veil is closed when the dialog closes.
class unableWidget : public QWidget
{
    Q_OBJECT
public:
    explicit unableWidget(QWidget* parent = nullptr);
    ~unableWidget() override;

private:
    std::unique_ptr<Ui::unableWidget> ui;
};
