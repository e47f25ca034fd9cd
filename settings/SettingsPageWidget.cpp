#include "SettingsPageWidget.h"

#include "AppSettings.h"
#include "LangTable.h"
#include "Retranslate.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

SettingsPageWidget::SettingsPageWidget(QWidget* parent) : QWidget(parent), m_title(new QLabel(this))
{
    setFixedSize(560, 390);
    m_title->setObjectName(QStringLiteral("TitleLab"));
    m_title->setStyleSheet(QStringLiteral("font-weight:bold"));
    m_title->setGeometry(0, 0, 400, 24);
}

void SettingsPageWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void announceLanguageChange()
{
    // A widget passes a language change on to its children, so the top-level windows are enough.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
        // Windows that set their texts once, when built, are given them again here.
        retranslateWidgets(window);
    }
}
