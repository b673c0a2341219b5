#pragma once

#include "Support/Error.h"

namespace quendle {

// An error that is nothing but its description (a system's reason, a refused entry); each
// kind of it is a subclass of its own, so that callers can tell them apart.
class DescribedError : public Error {
public:
    explicit DescribedError(QString description)
        : m_description(std::move(description))
    {
    }
    QString localizedDescription() const override { return m_description; }

private:
    QString m_description;
};

} // namespace quendle
