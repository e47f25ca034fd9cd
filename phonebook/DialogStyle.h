#pragma once

#include <QString>

// The style sheet of the phone book's small dialogs. They are made as children of the grey veil, whose own
// style sheet (a translucent grey background, a 5-pixel border, rounded corners) would otherwise reach every
// widget inside them and draw the dialog as dimmed as the window behind it. A dialog's own sheet wins over
// the one it inherits, so this one gives each kind of widget back an opaque, ordinary look.
inline QString phoneDialogStyle()
{
    return QStringLiteral(
        "* { background-color: #f2f2f2; color: black; border: none; padding: 0px; border-radius: 0px; }"
        "QDialog { border: 1px solid gray; }"
        "QLineEdit, QTableWidget, QListWidget { background-color: white; border: 1px solid #a0a0a0; padding: 1px; }"
        "QTableWidget { selection-background-color: #3875d7; selection-color: white; }"
        "QPushButton { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #dedede);"
        " border: 1px solid #8a8a8a; border-radius: 3px; padding: 4px 12px; }"
        "QPushButton:hover { border-color: #3875d7; }"
        "QPushButton:pressed { background-color: #cfcfcf; }"
        "QPushButton:disabled { color: #a0a0a0; border-color: #c0c0c0; }"
        "QGroupBox { border: 1px solid #b0b0b0; margin-top: 14px; padding: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0px 3px; }"
        "QProgressBar { border: 1px solid #a0a0a0; background-color: white; text-align: center; }"
        "QProgressBar::chunk { background-color: #3875d7; }");
}
