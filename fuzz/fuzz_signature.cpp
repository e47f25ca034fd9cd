// libFuzzer target: the release signature's inputs, all of which come from an update server or a key file.
// The bytes are cut in three: a key file, a signature file and version.ini. Whatever they hold: no crash; a
// key is 32 bytes or none, a signature 64 bytes or none; and nothing the fuzzer makes is taken for a valid
// signature of the release key below (forging one would take a break of Ed25519).
#include "ReleaseSignature.h"

#include <cstdlib>

namespace {

// A public key whose private half was thrown away when this target was written.
const QByteArray kReleaseKey = "-----BEGIN PUBLIC KEY-----\n"
                               "MCowBQYDK2VwAyEALNvnduEYXfj/0B7EDBiDxvPN28KKS/ctTXVRo4S9Pzc=\n"
                               "-----END PUBLIC KEY-----\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype first = bytes.indexOf('\0');
    const qsizetype second = first < 0 ? -1 : bytes.indexOf('\0', first + 1);
    const QByteArray keyFile = first < 0 ? bytes : bytes.left(first);
    const QByteArray sigFile = second < 0 ? QByteArray() : bytes.mid(first + 1, second - first - 1);
    const QByteArray ini = second < 0 ? bytes : bytes.mid(second + 1);

    const QByteArray key = ed25519PublicKey(keyFile);
    if (!key.isEmpty() && key.size() != 32)
        std::abort();
    const QByteArray signature = ed25519Signature(sigFile);
    if (!signature.isEmpty() && signature.size() != 64)
        std::abort();
    verifyReleaseFiles(ini, sigFile, keyFile);
    if (verifyReleaseFiles(ini, sigFile, kReleaseKey) == SignatureCheck::Valid)
        std::abort();
    return 0;
}
