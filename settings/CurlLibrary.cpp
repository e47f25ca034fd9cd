#include "CurlLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <optional>

namespace {

QString g_loadError;

template <typename Function> bool resolve(QLibrary& library, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(library.resolve(name));
    if (!*function)
        g_loadError = library.errorString();
    return *function != nullptr;
}

#ifdef Q_OS_WIN
// Windows has no system libcurl: the program ships its own beside the executable, and loads that one by its
// full path rather than whatever a search of the working folder and PATH would find first.
QString libraryFile()
{
    const QString file = QStringLiteral("libcurl.dll");
    return QCoreApplication::instance() ? QDir(QCoreApplication::applicationDirPath()).filePath(file) : file;
}
#endif

std::optional<CurlLibrary> load()
{
    // The library stays loaded for the life of the process: handles and threads may still use it at exit.
#ifdef Q_OS_WIN
    static QLibrary library(libraryFile());
#else
    static QLibrary library(QStringLiteral("curl"), 4);
#endif
    if (!library.load()) {
        g_loadError = library.errorString();
        return std::nullopt;
    }
    CurlLibrary curl;
    decltype(&curl_global_init) globalInit = nullptr;
    const bool complete = resolve(library, "curl_global_init", &globalInit) &&
                          resolve(library, "curl_easy_init", &curl.easyInit) &&
                          resolve(library, "curl_easy_reset", &curl.easyReset) &&
                          resolve(library, "curl_easy_setopt", &curl.easySetopt) &&
                          resolve(library, "curl_easy_perform", &curl.easyPerform) &&
                          resolve(library, "curl_easy_getinfo", &curl.easyGetinfo) &&
                          resolve(library, "curl_easy_cleanup", &curl.easyCleanup) &&
                          resolve(library, "curl_easy_strerror", &curl.easyStrerror);
    if (!complete)
        return std::nullopt;
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        g_loadError = QString::fromUtf8(curl.easyStrerror(code));
        return std::nullopt;
    }
    return curl;
}

} // namespace

const CurlLibrary* CurlLibrary::get(QString* error)
{
    static const std::optional<CurlLibrary> curl = load();
    if (!curl && error)
        *error = QStringLiteral("libcurl cannot be loaded: %1").arg(g_loadError);
    return curl ? &*curl : nullptr;
}
