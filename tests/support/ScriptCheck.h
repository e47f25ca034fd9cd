#pragma once

#include <QList>
#include <QString>

// Which script a shown text is written in, for the tests that walk the windows in each language.
namespace ScriptCheck {

// CJK ideographs, their punctuation and full-width forms: nothing of that belongs in an English window.
inline bool isCjk(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FA1F);
}

// Characters that exist only in Simplified Chinese: every simplified form the program's Simplified texts use,
// as ICU's Hans-Hant transform maps them (uconv -x Hans-Hant), and common ones besides. A Traditional
// window holding one of them shows Simplified text.
inline const QString& simplifiedOnly()
{
    static const QString chars = QStringLiteral(
        "与专业两个为书从会传体关内册写几创删办务动单厅历发号后吗启响国坏处备复夹导将尝帮并库应开弃归当录径态户执报拟"
        "拨择损据数断无时机权条标档检毕没浏满点热状现电盘码确称简类级线组经结给络绝统继续编网联脑营装见规览计认讯记许"
        "设证试话询该语误说请读败资转软载辑输边达过运还这连选邮鉴钟钥销锁错闭间静页项频题验"
        "们这来对发实长门问间听车东乐习买卖议认让气务产亲觉观变岁战样际难须顾预饭馆");
    return chars;
}

// The first character of a text that does not belong in the language, or an empty string.
inline QString foreignCharacter(const QString& text, int langId)
{
    for (const uint c : text.toUcs4()) {
        const QString s = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        if (langId == 0 && isCjk(c))
            return s;
        if (langId == 1 && simplifiedOnly().contains(s))
            return s;
    }
    return {};
}

} // namespace ScriptCheck
