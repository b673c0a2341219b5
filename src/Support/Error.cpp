/*
 * Supplies the text of errors: what() serves the localized sentence as UTF-8, and describe()
 * accepts a caught exception or, by rethrowing it, a stored one.
 */
#include "Error.h"

namespace quendle {

const char* Error::what() const noexcept
{
    try {
        // Kept in a member so that the returned pointer outlives this call; the next what()
        // replaces it.
        m_what = localizedDescription().toUtf8();
    } catch (...) {
        return "error";
    }
    return m_what.constData();
}

QString Error::describe(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->localizedDescription();
    return QString::fromUtf8(error.what());
}

QString Error::describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return describe(caught);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace quendle
