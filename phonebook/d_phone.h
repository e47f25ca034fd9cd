#pragma once

#include "FramedWindow.h"

// The phone book view: group tree, contact table and edit panel.
class d_phone : public FramedWindow
{
    Q_OBJECT
public:
    explicit d_phone(QWidget* parent = nullptr);

public slots:
    // Rebuilds the view from the database each time the window is brought up.
    void d_resh();
};
