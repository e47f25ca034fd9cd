#pragma once

class QWidget;

// Sets every text of the table that a window and its children show again, in the current language:
// captions, button texts, group titles, tool tips, window titles, accessible names, menu and action texts,
// list and tree items and table headers. A text with a count after it ("Inbox(3)") keeps its count. Texts
// that are not in the table (a contact's name, a message) are left as they are.
void retranslateWidgets(QWidget* root);
