#include "Support/SecretProvider.h"

namespace quendle {

namespace {

// The reads are copied into the frames, so the provider may go while one waits.
QCoro::Task<std::optional<QString>> readNow(SecretProvider::Read read)
{
    co_return read();
}

QCoro::Task<std::optional<QString>> readLater(SecretProvider::AsyncRead read)
{
    co_return co_await read();
}

} // namespace

QCoro::Task<std::optional<QString>> SecretProvider::operator()() const
{
    if (m_asyncRead)
        return readLater(m_asyncRead);
    return readNow(m_read);
}

} // namespace quendle
