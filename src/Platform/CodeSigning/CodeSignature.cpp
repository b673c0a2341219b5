/*
 * Checks an update in two independent steps. verifyArchive decodes the detached signature text and
 * tries the caller's keys against the archive bytes until one verifies; checkBundle reads a
 * bundle's manifest and compares its identifier. Neither step calls the other, so a caller that
 * needs both facts has to run both, and no state is kept between calls.
 */
#include "CodeSignature.h"

#include "Platform/Bundle/ApplicationBundle.h"

#include <memory>
#include <openssl/evp.h>
#include <optional>

namespace quendle {

namespace {

constexpr qsizetype signatureSize = 64;
constexpr qsizetype publicKeySize = 32;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::optional<QByteArray> decodeSignature(const QByteArray& text)
{
    // Trimming comes first because strict decoding fails on a trailing line break. The text of 64
    // bytes is 88 characters, ending in ==.
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != signatureSize)
        return std::nullopt;
    return decoded.decoded;
}

bool verifiesWith(const QByteArray& key, const QByteArray& message, const QByteArray& signature)
{
    if (key.size() != publicKeySize)
        return false;
    const std::unique_ptr<EVP_PKEY, KeyFree> publicKey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519,
        nullptr, reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size())));
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so the digest argument is null.
    if (!publicKey || !context
        || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    // One call takes the whole message, as this is a one-shot algorithm in OpenSSL. Only 1 means
    // verified; 0 and negative results both count as no match.
    return EVP_DigestVerify(context.get(),
               reinterpret_cast<const unsigned char*>(signature.constData()),
               size_t(signature.size()),
               reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()))
        == 1;
}

} // namespace

QList<QByteArray> CodeSignature::builtInKeys()
{
    return { QByteArray::fromBase64("RWyf5Wg8miPOwlX5p+DbDozTyEaFez0cDjLnB3okQG4=") };
}

CodeSignature::Status CodeSignature::verifyArchive(
    const QByteArray& archive, const QByteArray& signatureText, const QList<QByteArray>& keys)
{
    const std::optional<QByteArray> signature = decodeSignature(signatureText);
    if (!signature)
        return malformedSignature;
    // A key of the wrong length just fails to match, and an empty list ends in untrustedSignature.
    for (const QByteArray& key : keys) {
        if (verifiesWith(key, archive, *signature))
            return valid;
    }
    return untrustedSignature;
}

CodeSignature::Status CodeSignature::checkBundle(
    const QString& bundlePath, const QString& identifier)
{
    const std::optional<ApplicationBundle::Manifest> manifest
        = ApplicationBundle::manifest(bundlePath);
    if (!manifest)
        return noManifest;
    return manifest->identifier == identifier ? valid : otherApplication;
}

} // namespace quendle
