#pragma once

#include <future>
#include <thread>

// The fonts, made ready beside the start-up instead of in its way. The first caption the main window lays
// out would otherwise load fontconfig's configuration and Qt's font list on the GUI thread (about 5 ms,
// most of its construction). Made before the QApplication: fontconfig reads its configuration while Qt
// connects to the display; afterApplication() then has Qt list the fonts and lay out a line of Latin text
// while the window is being built (QFontDatabase is thread-safe), and showsLanguage() adds the Chinese font
// when the window's captions are Chinese. finish(), at the latest in the destructor, waits for all of it; it
// must run before the QApplication is destroyed.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void afterApplication();
    // The language (a LangID) the main window is about to show; said once, later calls are ignored.
    void showsLanguage(int langId);
    void finish();

private:
    std::thread m_fontconfig;
    std::thread m_fontList;
    std::promise<int> m_language;
    bool m_languageSaid = false;
};
