// The APN lookup reads Debian's whole provider database for every question (a dial with the automatic
// APN, a press of "Look up"). Prints how long one lookup takes, and the file's size for scale.

#include "ApnDatabase.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main()
{
    const QString path = ApnDatabase::defaultPath();
    if (!QFileInfo::exists(path)) {
        std::printf("%s is missing (package mobile-broadband-provider-info)\n", qPrintable(path));
        return 1;
    }
    const struct {
        const char* what;
        const char* imsi;
    } cases[] = {{"several APNs (262 01)", "262011234567890"},
                 {"three-digit MNC (310 410)", "310410123456789"},
                 {"unknown network (699 68)", "699680123456789"}};
    std::printf("database: %s, %lld bytes\n", qPrintable(path), QFileInfo(path).size());
    for (const auto& c : cases) {
        constexpr int rounds = 20;
        QElapsedTimer timer;
        timer.start();
        qsizetype found = 0;
        for (int i = 0; i < rounds; ++i)
            found = ApnDatabase::lookupImsi(QString::fromLatin1(c.imsi)).size();
        std::printf("%-28s %3lld APNs  %7.2f ms per lookup\n", c.what, static_cast<long long>(found),
                    double(timer.nsecsElapsed()) / 1e6 / rounds);
    }
    return 0;
}
