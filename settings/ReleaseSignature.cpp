/*
 * Checks a release's version.ini against a detached Ed25519 signature with OpenSSL's libcrypto,
 * which is loaded at run time through QLibrary rather than linked. checkFetchedRelease reads the
 * three files. verifyReleaseFiles turns the key and signature texts into raw 32- and 64-byte
 * values with ed25519PublicKey and ed25519Signature, and verifyEd25519 hands them to libcrypto.
 * The library and its six functions are resolved once, at the first verification that reaches
 * libcrypto, and kept for the rest of the run. When loading fails, g_loadError keeps the reason.
 */
#include "ReleaseSignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include <openssl/evp.h>

#include <optional>

namespace {

// SubjectPublicKeyInfo of an Ed25519 key (RFC 8410, section 4): SEQUENCE { SEQUENCE { OID 1.3.101.112 },
// BIT STRING (0 unused bits) of 32 bytes }.
constexpr char kSpkiPrefix[] = "\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00";
// The array holds 12 bytes plus the string literal's terminating zero, so its size is given here
// rather than taken with sizeof.
constexpr qsizetype kSpkiPrefixSize = 12;
// A raw key has 32 bytes and a signature 64, so a DER key file is 12 + 32 = 44 bytes.
constexpr qsizetype kKeySize = 32;
constexpr qsizetype kSignatureSize = 64;

// The libcrypto calls a check makes.
struct Crypto {
    // Each member has the exact type of the libcrypto function it holds, so calls through it are
    // checked against OpenSSL's own declarations.
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) keyFree = nullptr;
    decltype(&EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;
};

// The last loading or resolving error, reported by verifyEd25519 when no verifier can be had.
QString g_loadError;

// Stores one symbol as a typed function pointer and records the library's error when the symbol is
// missing; the && chain in load() stops at the first missing one.
template <typename Function> bool resolve(QLibrary& library, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(library.resolve(name));
    if (!*function)
        g_loadError = library.errorString();
    return *function != nullptr;
}

#ifdef Q_OS_WIN
// OpenSSL 3's libcrypto for 64-bit Windows, shipped beside the executable and loaded from there by its full
// path, never from the working folder or PATH.
QString libraryFile()
{
    const QString file = QStringLiteral("libcrypto-3-x64.dll");
    // Without a QCoreApplication there is no program folder, and QLibrary is given the bare file
    // name.
    return QCoreApplication::instance() ? QDir(QCoreApplication::applicationDirPath()).filePath(file) : file;
}
#endif

std::optional<Crypto> load()
{
#ifdef Q_OS_WIN
    // The QLibrary is static so the library stays loaded for as long as the function pointers
    // taken from it are used.
    static QLibrary library(libraryFile());
#else
    // Outside Windows the library is asked for by name with major version 3, which QLibrary turns
    // into names such as libcrypto.so.3.
    static QLibrary library(QStringLiteral("crypto"), 3);
#endif
    if (!library.load()) {
        g_loadError = library.errorString();
        return std::nullopt;
    }
    Crypto c;
    const bool complete =
        resolve(library, "EVP_PKEY_new_raw_public_key", &c.newRawPublicKey) &&
        resolve(library, "EVP_PKEY_free", &c.keyFree) && resolve(library, "EVP_MD_CTX_new", &c.contextNew) &&
        resolve(library, "EVP_MD_CTX_free", &c.contextFree) &&
        resolve(library, "EVP_DigestVerifyInit", &c.verifyInit) && resolve(library, "EVP_DigestVerify", &c.verify);
    if (!complete)
        return std::nullopt;
    return c;
}

const Crypto* crypto()
{
    // The static optional makes load() run once: a failure is not tried again later in the run,
    // and every call gets the same pointer.
    static const std::optional<Crypto> loaded = load();
    return loaded ? &*loaded : nullptr;
}

void say(QString* detail, const QString& text)
{
    // The detail pointer is optional; with null the message is dropped.
    if (detail)
        *detail = text;
}

} // namespace

QByteArray ed25519PublicKey(const QByteArray& keyFile)
{
    QByteArray der = keyFile;
    const QByteArray begin = "-----BEGIN PUBLIC KEY-----";
    const QByteArray end = "-----END PUBLIC KEY-----";
    // With PEM armour the base64 between the markers is decoded; text without a BEGIN line is
    // taken as DER bytes as they stand.
    if (const qsizetype from = keyFile.indexOf(begin); from >= 0) {
        const qsizetype to = keyFile.indexOf(end, from);
        if (to < 0)
            return {};
        const QByteArray text = keyFile.mid(from + begin.size(), to - from - begin.size());
        // simplified() turns line breaks into single spaces, which replace() then removes, so a
        // PEM body split over lines decodes as one base64 string.
        const auto decoded =
            QByteArray::fromBase64Encoding(text.simplified().replace(' ', ""), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return {};
        der = *decoded;
    }
    // Only a 44-byte value that starts with the exact Ed25519 prefix is accepted, and its last 32
    // bytes are the key.
    if (der.size() != kSpkiPrefixSize + kKeySize || !der.startsWith(QByteArrayView(kSpkiPrefix, kSpkiPrefixSize)))
        return {};
    return der.right(kKeySize);
}

QByteArray ed25519Signature(const QByteArray& sigFile)
{
    // Exactly 64 bytes are taken as a raw signature without trying base64; anything else must
    // decode to 64 bytes, which as base64 text is 88 characters.
    if (sigFile.size() == kSignatureSize)
        return sigFile;
    const QByteArray text = sigFile.simplified().replace(' ', "");
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSignatureSize)
        return {};
    return *decoded;
}

SignatureCheck verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey,
                             QString* detail)
{
    // The checks run in this order so a missing key is reported as NoKey even when the signature
    // is missing too, and libcrypto is loaded only when both inputs have the right sizes.
    if (publicKey.size() != kKeySize) {
        say(detail, QStringLiteral("no usable release key"));
        return SignatureCheck::NoKey;
    }
    if (signature.size() != kSignatureSize) {
        say(detail, QStringLiteral("no signature, or not an Ed25519 signature"));
        return SignatureCheck::Invalid;
    }
    const Crypto* c = crypto();
    if (!c) {
        say(detail, QStringLiteral("libcrypto cannot be loaded: %1").arg(g_loadError));
        return SignatureCheck::NoVerifier;
    }
    // Either allocation may come back null; the && chain then skips verification and valid stays
    // false.
    EVP_PKEY* key = c->newRawPublicKey(EVP_PKEY_ED25519, nullptr,
                                       reinterpret_cast<const unsigned char*>(publicKey.constData()), kKeySize);
    EVP_MD_CTX* context = c->contextNew();
    // Ed25519 hashes the message itself: no digest is named, and the whole message is passed at once.
    const bool valid =
        key && context && c->verifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
        c->verify(context, reinterpret_cast<const unsigned char*>(signature.constData()), kSignatureSize,
                  reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) == 1;
    // Both objects are freed whatever the outcome, before the result becomes a SignatureCheck.
    c->contextFree(context);
    c->keyFree(key);
    if (!valid)
        say(detail, QStringLiteral("the signature does not match version.ini and the release key"));
    return valid ? SignatureCheck::Valid : SignatureCheck::Invalid;
}

SignatureCheck verifyReleaseFiles(const QByteArray& versionIni, const QByteArray& sigFile, const QByteArray& keyFile,
                                  QString* detail)
{
    // A malformed key or signature arrives here as an empty array, which verifyEd25519 reports as
    // NoKey or Invalid.
    return verifyEd25519(versionIni, ed25519Signature(sigFile), ed25519PublicKey(keyFile), detail);
}

SignatureCheck checkFetchedRelease(const QString& folder, const QString& keyPath, QString* detail)
{
    QFile key(keyPath);
    // An empty keyPath counts as no key installed, without trying to open anything.
    if (keyPath.isEmpty() || !key.open(QIODevice::ReadOnly)) {
        say(detail, QStringLiteral("no release key at %1").arg(keyPath));
        return SignatureCheck::NoKey;
    }
    QFile ini(QDir(folder).filePath(QStringLiteral("version.ini")));
    QFile signature(QDir(folder).filePath(QStringLiteral("version.ini.sig")));
    // At most 65536 bytes of version.ini, 1024 of the signature and 4096 of the key are read; a
    // file that cannot be opened is passed on as empty, so a missing signature ends as Invalid.
    return verifyReleaseFiles(ini.open(QIODevice::ReadOnly) ? ini.read(1 << 16) : QByteArray(),
                              signature.open(QIODevice::ReadOnly) ? signature.read(1024) : QByteArray(), key.read(4096),
                              detail);
}
