// libFuzzer target: what pppd prints and how it ends, and the credentials a profile hands to it. The first
// byte is pppd's exit status, the rest its output: the failure read from them is one of the known ones.
// The same bytes, cut at 0xFF into a user name and a password, make the options file: whenever the dial
// would accept them, the file holds exactly its two lines, so a value never starts an option of its own.
#include "CardTerms.h"
#include "PppDialler.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const DialFailure failure = PppDialler::failureFromExit(data[0], QString::fromLocal8Bit(rest));
    if (failure == DialFailure::None)
        std::abort(); // an ended pppd is never a link that came up

    const qsizetype cut = rest.indexOf('\xff');
    const QString user = QString::fromUtf8(rest.left(cut < 0 ? rest.size() : cut));
    const QString password = cut < 0 ? QString() : QString::fromUtf8(rest.mid(cut + 1));
    if (isLoginText(user) && isLoginText(password)) {
        const QList<QByteArray> lines = PppDialler::credentialsOptions(user, password).split('\n');
        if (lines.size() != 3 || !lines[0].startsWith("user \"") || !lines[1].startsWith("password \"") ||
            !lines[2].isEmpty())
            std::abort();
    }
    return 0;
}
