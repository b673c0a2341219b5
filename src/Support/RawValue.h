#pragma once

#include <QString>
#include <optional>

namespace quendle {

// The case of a stored enumeration whose raw value is exactly `raw` (case-sensitive, no
// trimming), looked up in declaration order.
template <typename Enumeration> std::optional<Enumeration> caseWithRawValue(const QString& raw)
{
    for (const Enumeration candidate : Enumeration::allCases()) {
        if (candidate.rawValue() == raw)
            return candidate;
    }
    return std::nullopt;
}

} // namespace quendle
