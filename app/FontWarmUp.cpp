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
    m_fontList = std::thread([this] {
        if (m_fontconfig.joinable())
            m_fontconfig.join();
        QFontDatabase::families();
        // The main window's captions in both Chinese scripts make the CJK fallback font load here.
        QString captions;
        for (const Lang caption : {Lang::Connection, Lang::ShortMessage, Lang::PhoneBook, Lang::Setting, Lang::Help})
            captions += decodedLangText(caption, LangSimplified) + decodedLangText(caption, LangTraditional);
        QFontMetrics(QFont()).horizontalAdvance(captions);
    });
}

void FontWarmUp::finish()
{
    if (m_fontList.joinable())
        m_fontList.join();
    if (m_fontconfig.joinable())
        m_fontconfig.join();
}
