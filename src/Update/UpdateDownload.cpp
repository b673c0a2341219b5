#include "UpdateDownload.h"

#include "Update/UpdateErrors.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <cerrno>
#include <qcoro/qcoronetworkreply.h>

namespace quendle {

namespace {

// A reply is resumed from inside its own finished signal, so it goes once that is over.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

struct Progress {
    bool timedOut = false;
    bool tooSlow = false;
    bool tooLarge = false;
    std::optional<int> refusedStatus;
    QString writeFailure;
    bool noSpace = false; // the write failed for want of room
    qint64 written = 0;

    bool stopped() const
    {
        return timedOut || tooSlow || tooLarge || refusedStatus || !writeFailure.isEmpty();
    }
};

// Aborting from inside one of the reply's own signals upsets Qt's bookkeeping of the reply's
// error, so the transfer stops once that signal is over.
void stop(QNetworkReply& reply)
{
    QMetaObject::invokeMethod(&reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

// A device may take only part of a chunk (a disk that has just filled up); writing the rest
// then fails with the reason. Empty when the whole chunk went in.
QString writeWhole(QIODevice& sink, const QByteArray& chunk, bool& noSpace)
{
    for (qint64 written = 0; written < chunk.size();) {
        errno = 0;
        const qint64 taken = sink.write(chunk.constData() + written, chunk.size() - written);
        if (taken <= 0) {
            noSpace = errno == ENOSPC || errno == EDQUOT;
            return sink.errorString();
        }
        written += taken;
    }
    return {};
}

// Takes what has arrived; stops the transfer at the first sign that it is not wanted.
void drain(QNetworkReply& reply, QIODevice& sink, qint64 cap, Progress& progress)
{
    if (progress.stopped()) {
        reply.readAll();
        return;
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An answer other than 200 is read to its end and dropped: stopping a reply that Qt has
    // already marked as failed confuses it.
    if (status.isValid() && status.toInt() != 200) {
        progress.refusedStatus = status.toInt();
        reply.readAll();
        return;
    }
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    const QByteArray chunk = reply.readAll();
    if (progress.written + chunk.size() > cap || (length.isValid() && length.toLongLong() > cap)) {
        progress.tooLarge = true;
        stop(reply);
        return;
    }
    progress.writeFailure = writeWhole(sink, chunk, progress.noSpace);
    if (!progress.writeFailure.isEmpty()) {
        stop(reply);
        return;
    }
    progress.written += chunk.size();
}

// Every minute counts what arrived in it; the bounds of time end the transfer whatever comes.
std::vector<Timer> watch(Clock& clock, QNetworkReply* reply, const UpdateDownload::Bounds& bounds,
    const std::shared_ptr<Progress>& progress)
{
    std::vector<Timer> timers;
    if (bounds.whole) {
        timers.push_back(clock.singleShot(*bounds.whole, [reply, progress] {
            progress->timedOut = true;
            reply->abort();
        }));
    }
    if (bounds.floorPerMinute > 0) {
        auto counted = std::make_shared<qint64>(0);
        timers.push_back(clock.repeating(
            std::chrono::minutes(1), [reply, progress, counted, floor = bounds.floorPerMinute] {
                const qint64 inThisMinute = progress->written - *counted;
                *counted = progress->written;
                if (inThisMinute >= floor)
                    return;
                progress->tooSlow = true;
                reply->abort();
            }));
    }
    return timers;
}

} // namespace

QCoro::Task<> UpdateDownload::get(std::shared_ptr<QNetworkAccessManager> network, Clock& clock,
    QUrl url, QIODevice& sink, Bounds bounds)
{
    const qint64 cap = bounds.cap;
    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(network->get(request));
    QNetworkReply* const pending = reply.get();
    auto progress = std::make_shared<Progress>();
    auto noProgress = std::make_shared<Timer>();
    *noProgress = clock.singleShot(bounds.stall, [pending, progress] {
        progress->timedOut = true;
        pending->abort();
    });
    std::vector<Timer> bounded = watch(clock, pending, bounds, progress);
    const auto onData = [pending, &sink, cap, progress, noProgress] {
        noProgress->restart();
        drain(*pending, sink, cap, *progress);
    };
    QObject::connect(pending, &QNetworkReply::metaDataChanged, pending, onData);
    QObject::connect(pending, &QNetworkReply::readyRead, pending, onData);
    const bool finished = co_await qCoro(pending).waitForFinished();
    Q_UNUSED(finished);
    noProgress->stop();
    bounded.clear();
    QObject::disconnect(pending, nullptr, nullptr, nullptr);
    if (pending->error() == QNetworkReply::NoError)
        drain(*pending, sink, cap, *progress);
    if (progress->timedOut)
        throw UpdateTransportError(QStringLiteral("The request timed out."));
    if (progress->tooSlow)
        throw UpdateTransportError(QStringLiteral("The download is too slow."));
    if (progress->tooLarge)
        throw UpdateError(UpdateError::Kind::tooLarge);
    if (progress->noSpace)
        throw UpdateNoSpaceError(progress->writeFailure);
    if (!progress->writeFailure.isEmpty())
        throw UpdateSystemError(progress->writeFailure);
    const QVariant status = pending->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (progress->refusedStatus || (status.isValid() && status.toInt() != 200))
        throw UpdateError(UpdateError::Kind::badResponse);
    if (!status.isValid() || pending->error() != QNetworkReply::NoError)
        throw UpdateTransportError(pending->errorString());
}

} // namespace quendle
