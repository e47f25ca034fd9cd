#include "FontWarmUp.h"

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
        QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("连接短信電話簿设置帮助"));
    });
}

void FontWarmUp::finish()
{
    if (m_fontList.joinable())
        m_fontList.join();
    if (m_fontconfig.joinable())
        m_fontconfig.join();
}
