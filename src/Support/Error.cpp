#include "Error.h"

namespace quendle {

const char* Error::what() const noexcept
{
    try {
        m_what = localizedDescription().toUtf8();
    } catch (...) {
        return "error";
    }
    return m_what.constData();
}

} // namespace quendle
