#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace quendle {

// Proves that an update is the maker's own build: an Ed25519 signature over the archive,
// detached beside it as base64 text of its 64 bytes, made with a key whose public half is
// built into the program; and a bundle that can take the running one's place: its manifest
// naming this application, a program for this machine, no link leading out of it.
class CodeSignature {
public:
    // The outcome of a check, as the update log shows it.
    enum Status : qint32 {
        valid = 0,
        malformedSignature = 1, // not base64 of 64 bytes
        untrustedSignature = 2, // no built-in key made it over these bytes
        noManifest = 3, // the bundle's manifest is missing or unreadable
        otherApplication = 4, // the manifest names another application
        noExecutable = 5, // "bin/quendle" is missing, no regular file or not executable
        foreignExecutable = 6, // "bin/quendle" is no ELF program for this machine
        linkOutOfBundle = 7, // a link in the bundle leads out of it or to nothing
    };

    // The maker's public keys, 32 bytes each, named when the program is built
    // (QUENDLE_UPDATE_PUBLIC_KEYS); a build that names none has only a placeholder key, which
    // signs no release.
    static QList<QByteArray> builtInKeys();

    static Status verifyArchive(
        const QByteArray& archive, const QByteArray& signatureText, const QList<QByteArray>& keys);
    static Status checkBundle(const QString& bundlePath, const QString& identifier);
};

} // namespace quendle
