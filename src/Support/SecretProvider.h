#pragma once

#include <QString>
#include <concepts>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace quendle {

// Reads one secret (a key, a token) afresh at every use: nothing when none is stored, or throws.
// Made from an asynchronous read, which may wait on a store without holding up the caller's
// thread, or from a plain function, which answers at once (a key just typed, a test's value).
class SecretProvider {
public:
    using AsyncRead = std::function<QCoro::Task<std::optional<QString>>()>;
    using Read = std::function<std::optional<QString>()>;

    SecretProvider() = default;
    SecretProvider(std::nullptr_t) { }
    template <typename F>
    requires std::convertible_to<std::invoke_result_t<F&>, std::optional<QString>> SecretProvider(
        F read)
        : m_read(Read(std::move(read)))
    {
    }
    template <typename F>
    requires std::same_as<std::invoke_result_t<F&>, QCoro::Task<std::optional<QString>>>
    SecretProvider(F read)
        : m_asyncRead(AsyncRead(std::move(read)))
    {
    }

    explicit operator bool() const { return m_read || m_asyncRead; }
    QCoro::Task<std::optional<QString>> operator()() const;

private:
    Read m_read;
    AsyncRead m_asyncRead;
};

} // namespace quendle
