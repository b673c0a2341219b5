#pragma once

#include <QString>
#include <QUrl>
#include <array>

namespace quendle {

// The two permissions the program needs, in this order.
class Permission {
public:
    enum Value { accessibility, microphone };
    constexpr Permission(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static const std::array<Permission, 2>& allCases();
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const; // localized
    QString rationale() const; // localized
    QUrl settingsURL() const;

private:
    Value m_value;
};

class PermissionState {
public:
    enum Value { granted, denied, notDetermined };
    constexpr PermissionState(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    // The case name, as the log writes it.
    QString name() const;

private:
    Value m_value;
};

} // namespace quendle
