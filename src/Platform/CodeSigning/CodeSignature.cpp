#include "CodeSignature.h"

#include "Platform/Archive/FolderLinks.h"
#include "Platform/Bundle/ApplicationBundle.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cstddef>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QUENDLE_UPDATE_PUBLIC_KEYS
#error "QUENDLE_UPDATE_PUBLIC_KEYS names the maker's public keys (the build sets it)"
#endif

namespace quendle {

namespace {

constexpr qsizetype signatureSize = 64;
constexpr qsizetype publicKeySize = 32;
// The key of a build that was given none: no release is signed with it, so such a build
// installs no update.
constexpr char placeholderKey[] = "RWyf5Wg8miPOwlX5p+DbDozTyEaFez0cDjLnB3okQG4=";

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

// What an ELF header says of the machine a program is for: its magic, class (32 or 64 bits),
// byte order and machine.
using ElfIdentity = std::array<char, 8>;

std::optional<ElfIdentity> elfIdentity(const QString& path, int flags)
{
    const int file = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (file < 0)
        return std::nullopt;
    std::array<char, sizeof(Elf32_Ehdr)> header {};
    const ssize_t got = pread(file, header.data(), header.size(), 0);
    close(file);
    static_assert(offsetof(Elf32_Ehdr, e_machine) == offsetof(Elf64_Ehdr, e_machine));
    constexpr size_t machine = offsetof(Elf64_Ehdr, e_machine);
    if (got < ssize_t(machine + 2) || std::memcmp(header.data(), ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    return ElfIdentity { header[0], header[1], header[2], header[3], header[EI_CLASS],
        header[EI_DATA], header[machine], header[machine + 1] };
}

// A file of its own (not a link), that this user may run, built for the machine the running
// program was built for.
CodeSignature::Status executableStatus(const QString& path)
{
    struct stat status { };
    if (lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)
        || !(status.st_mode & S_IXUSR))
        return CodeSignature::noExecutable;
    static const std::optional<ElfIdentity> running
        = elfIdentity(QStringLiteral("/proc/self/exe"), 0);
    const std::optional<ElfIdentity> found = elfIdentity(path, O_NOFOLLOW);
    return running && found == running ? CodeSignature::valid : CodeSignature::foreignExecutable;
}

} // namespace

QList<QByteArray> CodeSignature::builtInKeys()
{
    const QByteArray named = QByteArrayLiteral(QUENDLE_UPDATE_PUBLIC_KEYS);
    const QByteArray listed = named.isEmpty() ? QByteArray(placeholderKey) : named;
    QList<QByteArray> keys;
    for (const QByteArray& text : listed.split(','))
        keys.append(QByteArray::fromBase64(text));
    return keys;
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
    if (manifest->identifier != identifier)
        return otherApplication;
    if (const Status executable
        = executableStatus(QDir(bundlePath).filePath(ApplicationBundle::executablePath));
        executable != valid)
        return executable;
    // Anchored at the bundle itself: beside it in the archive there may be anything.
    return FolderLinks::firstStray(bundlePath) ? linkOutOfBundle : valid;
}

} // namespace quendle
