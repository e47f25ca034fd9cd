#pragma once

#include <QByteArray>
#include <QString>

// The release signature: version.ini is trusted only with a detached Ed25519 signature (RFC 8032) that
// verifies against the project's public key, which the package installs. Whoever holds the update server,
// or the path to a plain FTP server, can then offer nothing the project did not sign: version.ini names the
// package and its SHA-256, so the signature covers the package too.
//
//   release-key.pub   the public key as OpenSSL writes it (PEM "PUBLIC KEY": the SubjectPublicKeyInfo of
//                     RFC 8410, 44 bytes of DER: a 12-byte prefix and the 32-byte key)
//   version.ini.sig   the 64-byte signature of version.ini's exact bytes; raw, or in base64 text
//                     (scripts/sign-release writes it raw, as `openssl pkeyutl -sign -rawin` does)

// The 32-byte key of a PEM or DER Ed25519 public key; empty when the text is not one.
QByteArray ed25519PublicKey(const QByteArray& keyFile);

// The 64-byte signature of a version.ini.sig, raw or base64; empty when it is neither.
QByteArray ed25519Signature(const QByteArray& sigFile);

enum class SignatureCheck {
    Valid,
    Invalid,    // no signature, a malformed one, or one the key does not verify
    NoKey,      // the public key is missing or unreadable: nothing can be trusted
    NoVerifier, // libcrypto cannot be loaded
};

// Whether `signature` is `publicKey`'s Ed25519 signature of `message`. libcrypto (OpenSSL 3) is loaded on
// first use, as libcurl is: most runs never check a release. `detail` says why when not Valid.
SignatureCheck verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey,
                             QString* detail = nullptr);

// The check of a release fetched into `folder` (version.ini and version.ini.sig) against the key file at
// `keyPath` (empty: none installed).
SignatureCheck checkFetchedRelease(const QString& folder, const QString& keyPath, QString* detail = nullptr);

// verifyEd25519() with the files' contents: the key file's text, the signature file's bytes.
SignatureCheck verifyReleaseFiles(const QByteArray& versionIni, const QByteArray& sigFile, const QByteArray& keyFile,
                                  QString* detail = nullptr);
