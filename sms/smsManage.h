#pragma once

#include "FramedWindow.h"

// The SMS view: folder tree, message list and detail pane.
class smsManage : public FramedWindow
{
    Q_OBJECT
public:
    explicit smsManage(QWidget* parent = nullptr);
};
