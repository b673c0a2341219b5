#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>

namespace quendle::test {

// An installed bundle on disk: "manifest.json" with the build and identifier given, and an
// executable "bin/quendle" with the text given (a shell script in tests).
void writeBundle(const QString& path, const QString& build, const QByteArray& executable,
    const QString& identifier = QStringLiteral("com.tolmarin.brenvik"));
QByteArray manifestJson(const QString& build, const QString& identifier);

// Everything under a folder, for comparing it byte for byte: each entry's relative path with
// its kind, permission bits and content (a link's target).
std::map<QString, QByteArray> snapshot(const QString& folder);

// A zip archive written with libarchive, entries in order: a file (with its permission bits),
// a folder, or a link to a target, under any name the test chooses ("../x" included).
class ZipBuilder {
public:
    ZipBuilder& file(const QString& name, const QByteArray& content, int permissions = 0644);
    ZipBuilder& folder(const QString& name, int permissions = 0755);
    ZipBuilder& link(const QString& name, const QString& target);
    // Every file of a folder on disk, under `prefix`.
    ZipBuilder& tree(const QString& folder, const QString& prefix);
    QByteArray bytes() const;

private:
    struct Entry {
        enum class Kind { file, folder, link } kind;
        QString name;
        QByteArray content; // a link's target
        int permissions;
    };
    QList<Entry> m_entries;
};

// An Ed25519 key pair made for the test, as the maker signs an archive.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QByteArray publicKey() const; // the 32 raw bytes
    QByteArray sign(const QByteArray& message) const; // the 64 raw bytes
    // The detached signature file: base64 text and a newline.
    QByteArray signatureFile(const QByteArray& message) const;

private:
    void* m_key;
};

// What a tool that was run to its end left behind.
struct ToolRun {
    bool succeeded = false; // it ended by itself with exit status 0
    QByteArray output;
    QByteArray errors;
};
// Runs `program` with `arguments` in `folder` (when given) and waits for its end; a tool that
// builds or packs may take minutes on a busy machine.
ToolRun runTool(const QString& program, const QStringList& arguments, const QString& folder = {});
// Installs this build tree under `prefix` with `cmake --install`.
ToolRun installBuildInto(const QString& prefix);

// The detached signature of an archive as a maker makes it with openssl and their private key
// in `keyFile`: `openssl pkeyutl -sign -rawin -inkey KEY -in ARCHIVE | base64 -w0`.
QByteArray signatureByOpenssl(const QString& keyFile, const QByteArray& archive);

} // namespace quendle::test
