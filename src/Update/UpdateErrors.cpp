#include "UpdateErrors.h"

namespace quendle {

namespace {

QString caseName(UpdateError::Kind kind)
{
    using Kind = UpdateError::Kind;
    switch (kind) {
    case Kind::unzipFailed:
        return QStringLiteral("unzipFailed");
    case Kind::signature:
        return QStringLiteral("signature");
    case Kind::badResponse:
        return QStringLiteral("badResponse");
    case Kind::checksumMismatch:
        return QStringLiteral("checksumMismatch");
    case Kind::noAppInArchive:
        return QStringLiteral("noAppInArchive");
    case Kind::wrongBuild:
        return QStringLiteral("wrongBuild");
    case Kind::tooLarge:
        return QStringLiteral("tooLarge");
    }
    return {};
}

} // namespace

UpdateError::UpdateError(Kind kind, qint32 status)
    : m_kind(kind)
    , m_status(status)
{
}

bool UpdateError::isRefusal() const
{
    return m_kind == Kind::checksumMismatch || m_kind == Kind::signature;
}

QString UpdateError::localizedDescription() const
{
    if (m_kind == Kind::unzipFailed || m_kind == Kind::signature)
        return QStringLiteral("%1(%2)").arg(caseName(m_kind)).arg(m_status);
    return caseName(m_kind);
}

} // namespace quendle
