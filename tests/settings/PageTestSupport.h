#pragma once

#include "MessageBox.h"

#include <QAbstractButton>
#include <QObject>
#include <QTest>

// What the settings page tests share: finding a named widget of a page, clicking a radio or check box
// where it takes clicks, and the last message box a test answered.

// The page's child `name`; a missing one ends the test run, since every later step would use it.
template <typename T> T* requiredChild(QObject* page, const char* name)
{
    T* w = page->findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// A radio or check box takes clicks on its indicator and text only, not anywhere in its rectangle.
inline void clickIndicator(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

inline QString lastAnsweredBox()
{
    return MessageBox::answeredBoxes().value(MessageBox::answeredBoxes().size() - 1);
}
