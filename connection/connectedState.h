#pragma once

#include "FramedWindow.h"

// The connection statistics view: speeds, traffic and time of the current run and the stored totals.
class connectedState : public FramedWindow
{
    Q_OBJECT
public:
    explicit connectedState(QWidget* parent = nullptr);
};
