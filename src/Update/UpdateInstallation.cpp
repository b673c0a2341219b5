#include "UpdateInstallation.h"

#include "Platform/Archive/ZipExtractor.h"
#include "Platform/Bundle/ApplicationBundle.h"
#include "Platform/Bundle/StagingFolders.h"
#include "Platform/CodeSigning/CodeSignature.h"
#include "Update/UpdateDownload.h"
#include "Update/UpdateErrors.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

namespace quendle {

namespace {

// What the archive says it unpacks to must fit on the disk before an entry is written, and
// nothing beyond it is ever written.
ZipExtractor::Limits roomToUnpack(const QByteArray& archive, const QString& staging)
{
    ZipExtractor::Limits limits;
    const ZipExtractor::Declared declared = ZipExtractor::declaredSize(archive);
    if (declared.bytes > limits.maxBytes || declared.entries > limits.maxEntries)
        throw UpdateError(UpdateError::Kind::tooLarge);
    // Each entry takes at least a block of its own.
    constexpr qint64 blockSize = 4096;
    const qint64 needed = declared.bytes + declared.entries * blockSize;
    const qint64 available = QStorageInfo(staging).bytesAvailable();
    if (available >= 0 && needed > available)
        throw UpdateNoSpaceError(
            QStringLiteral("not enough free space: the update unpacks to %1 bytes, %2 are free")
                .arg(needed)
                .arg(available));
    limits.maxBytes = declared.bytes;
    return limits;
}

// Checks the archive's bytes before a single entry is unpacked, then the bundle it unpacks to.
// Returns the new bundle's path.
QString proveAndUnpack(const UpdateFeed& feed, const QByteArray& signatureText,
    const QList<QByteArray>& keys, const QString& staging)
{
    QFile file(QDir(staging).filePath(QStringLiteral("update.zip")));
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateSystemError(file.errorString());
    // Mapped, not read: the archive's pages come from the disk as the checks need them and
    // never all sit in memory at once.
    uchar* const mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    if (file.size() > 0 && !mapped)
        throw UpdateSystemError(file.errorString());
    const QByteArray archive
        = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), mapped ? file.size() : 0);
    const QByteArray digest = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
    if (QString::fromLatin1(digest) != feed.sha256.toLower())
        throw UpdateError(UpdateError::Kind::checksumMismatch);
    const CodeSignature::Status signed_
        = CodeSignature::verifyArchive(archive, signatureText, keys);
    if (signed_ != CodeSignature::valid)
        throw UpdateError(UpdateError::Kind::signature, signed_);
    const QString unpacked = QDir(staging).filePath(QStringLiteral("unpacked"));
    ZipExtractor::extract(archive, unpacked, roomToUnpack(archive, staging));
    // A release holds the bundle under its own name, whatever the installed folder is called.
    const QString bundle = QDir(unpacked).filePath(ApplicationBundle::folderName);
    const QFileInfo found(bundle);
    if (!found.isDir() || found.isSymLink())
        throw UpdateError(UpdateError::Kind::noAppInArchive);
    const CodeSignature::Status named
        = CodeSignature::checkBundle(bundle, ApplicationBundle::identifier);
    if (named != CodeSignature::valid)
        throw UpdateError(UpdateError::Kind::signature, named);
    const auto manifest = ApplicationBundle::manifest(bundle);
    if (!manifest || manifest->build != QString::number(feed.build))
        throw UpdateError(UpdateError::Kind::wrongBuild);
    return bundle;
}

// Runs `work` on a worker thread and hands back its value, or rethrows what it threw.
template <typename T> QCoro::Task<T> onWorker(std::function<T()> work)
{
    using Outcome = std::pair<std::optional<T>, std::exception_ptr>;
    // Built outside the co_await: g++ 12 destroys a lambda's captures inside one twice.
    QFuture<Outcome> running = QtConcurrent::run([work = std::move(work)]() -> Outcome {
        try {
            return { work(), nullptr };
        } catch (...) {
            return { std::nullopt, std::current_exception() };
        }
    });
    Outcome outcome = co_await running;
    if (outcome.second)
        std::rethrow_exception(outcome.second);
    co_return std::move(*outcome.first);
}

QCoro::Task<> onWorker(std::function<void()> work)
{
    std::function<bool()> done = [work = std::move(work)] {
        work();
        return true;
    };
    QCoro::Task<bool> running = onWorker<bool>(std::move(done));
    co_await std::move(running);
}

} // namespace

UpdateInstallation::UpdateInstallation(
    Source source, Limits limits, UpdateFeed feed, QString bundlePath)
    : m_source(std::move(source))
    , m_limits(limits)
    , m_feed(std::move(feed))
    , m_bundlePath(std::move(bundlePath))
{
}

UpdateInstallation::~UpdateInstallation()
{
    if (!m_staging.isEmpty())
        QThreadPool::globalInstance()->start(
            [staging = m_staging] { StagingFolders::remove(staging); });
}

// The staging folder lies beside the bundle, on its volume, private to this user.
QCoro::Task<> UpdateInstallation::prepare()
{
    QTemporaryDir staging(StagingFolders::nameTemplate(m_bundlePath));
    if (!staging.isValid())
        throw UpdateSystemError(
            QStringLiteral("cannot create the staging folder: %1").arg(staging.errorString()));
    staging.setAutoRemove(false);
    m_staging = staging.path();
    co_await download(m_staging);
}

QCoro::Task<> UpdateInstallation::download(const QString& staging)
{
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    co_await UpdateDownload::get(m_source.network, m_source.clock, signatureAddress(m_feed.url),
        signature,
        { m_limits.maxSignature, m_limits.stall, std::nullopt, m_limits.floorPerMinute });
    QFile archive(QDir(staging).filePath(QStringLiteral("update.zip")));
    // Unbuffered, so that a write that fails says why at once, and not a later flush.
    if (!archive.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw UpdateSystemError(archive.errorString());
    co_await UpdateDownload::get(m_source.network, m_source.clock, m_feed.url, archive,
        { m_limits.maxArchive, m_limits.stall, std::nullopt, m_limits.floorPerMinute });
    archive.close();
    std::function<QString()> proof
        = [feed = m_feed, text = signature.data(), keys = m_source.keys, staging] {
              return proveAndUnpack(feed, text, keys, staging);
          };
    QCoro::Task<QString> proving = onWorker<QString>(std::move(proof));
    m_incoming = co_await std::move(proving);
}

QCoro::Task<> UpdateInstallation::swap()
{
    std::function<void()> exchange = [bundle = m_bundlePath, incoming = m_incoming] {
        ApplicationBundle::replace(bundle, incoming);
    };
    QCoro::Task<> swapping = onWorker(std::move(exchange));
    co_await std::move(swapping);
}

QCoro::Task<> UpdateInstallation::swapBack()
{
    co_await swap();
}

void UpdateInstallation::handOver(const QString& supervisor, qint64 processId, Duration silence)
{
    const QString program = supervisor.isEmpty()
        ? QDir(m_incoming).filePath(ApplicationBundle::executablePath)
        : supervisor;
    const UpdateHandover::Plan plan { processId, m_bundlePath, m_incoming, m_staging,
        m_feed.sha256.toLower(), silence };
    if (!QProcess::startDetached(
            program, UpdateHandover::supervisorArguments(plan), QDir::rootPath()))
        throw UpdateSystemError(QStringLiteral("cannot start %1").arg(program));
    m_staging.clear();
}

QCoro::Task<> UpdateInstallation::discard()
{
    const QString staging = m_staging;
    m_staging.clear();
    if (staging.isEmpty())
        co_return;
    std::function<void()> removal = [staging] { StagingFolders::remove(staging); };
    QCoro::Task<> removing = onWorker(std::move(removal));
    co_await std::move(removing);
}

QUrl UpdateInstallation::signatureAddress(const QUrl& archive)
{
    QUrl address = archive;
    address.setPath(archive.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::TolerantMode);
    return address;
}

} // namespace quendle
