/*
 * A help dialog of plain, selectable text: the localized help text with the README's path filled
 * in, followed by the card access road when there is one. retranslate() rebuilds every text at
 * construction, at each showing and on a language change, so the dialog follows both the current
 * language and the road chosen since it was made. The statistics button closes the dialog and then
 * emits statisticsWanted(); the close button only accepts.
 */
#include "HelpWindow.h"

#include "LangTable.h"
#ifndef Q_OS_WIN
#include "CardRoads.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent), m_text(new QLabel(this)), m_statistics(new QPushButton(this)), m_close(new QPushButton(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    m_text->setObjectName(QStringLiteral("helpText"));
    // Plain text keeps a path or translation containing "<" from being read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_statistics->setObjectName(QStringLiteral("statisticsBtn"));
    m_close->setObjectName(QStringLiteral("closeBtn"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_text);
    auto* row = new QHBoxLayout;
    row->addWidget(m_statistics);
    row->addStretch();
    row->addWidget(m_close);
    column->addLayout(row);
    setMinimumWidth(520);
    connect(m_statistics, &QPushButton::clicked, this, [this] {
        // Accepting first closes the help before whatever listens to statisticsWanted() opens its
        // own window.
        accept();
        emit statisticsWanted();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    retranslate();
}

QString HelpWindow::readmeAddress()
{
#ifdef Q_OS_WIN
    // The installer puts the README beside the program.
    const QString installed =
        QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("README.md")));
#else
    const QString installed = QStringLiteral("/usr/share/doc/cardsuite/README.md");
#endif
    if (QFileInfo::exists(installed))
        return installed;
#ifdef CARDSUITE_SOURCE_README
    if (QFileInfo::exists(QStringLiteral(CARDSUITE_SOURCE_README)))
        return QDir::toNativeSeparators(QStringLiteral(CARDSUITE_SOURCE_README));
#endif
    // With neither file found the installed path is still returned, so the help names where the
    // README belongs.
    return installed;
}

void HelpWindow::showEvent(QShowEvent* event)
{
    retranslate(); // the road may have been chosen since the window was made
    QDialog::showEvent(event);
}

void HelpWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void HelpWindow::retranslate()
{
    setWindowTitle(langText(Lang::HelpTitle));
#ifdef Q_OS_WIN
    const QString road = langText(Lang::CardRoadDirect); // the only road on Windows (there is no ModemManager)
#else
    const QString road = programRoadText();
#endif
    // An empty road adds nothing; otherwise two line breaks and "title: road" follow the help
    // text.
    m_text->setText(
        langText(Lang::HelpText).arg(readmeAddress()) +
        (road.isEmpty() ? QString() : QStringLiteral("\n\n%1: %2").arg(langText(Lang::CardAccessTitle), road)));
    m_statistics->setText(langText(Lang::HelpStatistics));
    m_close->setText(langText(Lang::Close));
}
