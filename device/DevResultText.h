#pragma once

#include <QString>

// The text for a DevCommand result (devcommand.h) in the language of LangID (0 English, 1 Traditional
// Chinese, 2 Simplified Chinese; others read English), for the windows to show. Card error numbers
// without an entry of their own are shown with their number.
QString devResultText(int result, int langId);
