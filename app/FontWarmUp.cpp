#include "FontWarmUp.h"

#include "LangTable.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <fontconfig/fontconfig.h>

FontWarmUp::FontWarmUp() : m_fontconfig([] { FcInit(); }) {}

FontWarmUp::~FontWarmUp()
{
    finish();
}

void FontWarmUp::afterApplication()
{
    if (m_fontList.joinable())
        return;
    // Qt asks fontconfig for the list first: with its configuration still being read, that would only
    // wait for it on a second thread.
    m_fontList = std::thread([this, language = m_language.get_future()]() mutable {
        if (m_fontconfig.joinable())
            m_fontconfig.join();
        QFontDatabase::families();
        // For each script Qt works out, at its first line, which fonts stand in for the characters a font
        // lacks, and holds the font list's lock while it does. Every window has Latin text; the Chinese
        // captions' font is looked for only when the window shows them: the window's own first captions
        // would otherwise wait, under that lock, for a font they do not use.
        const QFontMetrics metrics{QFont()};
        metrics.horizontalAdvance(QStringLiteral("LinkDesk"));
        const int langId = language.get();
        if (langId != LangTraditional && langId != LangSimplified)
            return;
        QString captions;
        for (const Lang caption : {Lang::Connection, Lang::ShortMessage, Lang::PhoneBook, Lang::Setting, Lang::Help})
            captions += decodedLangText(caption, langId);
        metrics.horizontalAdvance(captions);
    });
}

void FontWarmUp::showsLanguage(int langId)
{
    if (m_languageSaid)
        return;
    m_languageSaid = true;
    m_language.set_value(langId);
}

void FontWarmUp::finish()
{
    // A start that ends before the window is built has no language to warm up for.
    showsLanguage(-1);
    if (m_fontList.joinable())
        m_fontList.join();
    if (m_fontconfig.joinable())
        m_fontconfig.join();
}
