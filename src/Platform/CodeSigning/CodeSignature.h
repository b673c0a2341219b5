#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace quendle {

// Proves that an update is the maker's own build: an Ed25519 signature over the archive,
// detached beside it as base64 text of its 64 bytes, made with a key whose public half is
// built into the program; and the bundle's manifest naming this application.
class CodeSignature {
public:
    // The outcome of a check, as the update log shows it.
    enum Status : qint32 {
        valid = 0,
        malformedSignature = 1, // not base64 of 64 bytes
        untrustedSignature = 2, // no built-in key made it over these bytes
        noManifest = 3, // the bundle's manifest is missing or unreadable
        otherApplication = 4, // the manifest names another application
    };

    // The maker's public keys, 32 bytes each.
    static QList<QByteArray> builtInKeys();

    static Status verifyArchive(
        const QByteArray& archive, const QByteArray& signatureText, const QList<QByteArray>& keys);
    static Status checkBundle(const QString& bundlePath, const QString& identifier);
};

} // namespace quendle
