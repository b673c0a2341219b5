#pragma once

#include "Support/Error.h"

#include <QString>

namespace quendle {

// The program as its own login item: started by the desktop when the user logs in.
class LoginItem {
public:
    enum class Status { notRegistered, enabled };

    class Failure final : public Error {
    public:
        explicit Failure(QString description)
            : m_description(std::move(description))
        {
        }
        QString localizedDescription() const override { return m_description; }

    private:
        QString m_description;
    };

    virtual ~LoginItem();

    // Read afresh at every call: the user may change it outside the program.
    virtual Status status() const = 0;
    // Both throw Failure with the system's reason.
    virtual void registerItem() = 0;
    virtual void unregister() = 0;
};

} // namespace quendle
