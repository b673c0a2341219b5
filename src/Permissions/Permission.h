/*
 * Wraps two enumerations in classes, so that a permission can carry its own texts and settings
 * address while callers still write the bare values.
 */
#pragma once

#include "Support/RawValue.h"

#include <QString>
#include <QUrl>
#include <array>

namespace quendle {

// The two permissions the program needs, in this order.
class Permission {
public:
    enum Value { accessibility, microphone };
    QUENDLE_RAW_VALUE_ENUM(
        Permission, { accessibility, u"accessibility" }, { microphone, u"microphone" })
    QString id() const { return rawValue(); }
    QString title() const; // localized
    QString rationale() const; // localized
    QUrl settingsURL() const;
};

class PermissionState {
public:
    // PermissionsService reports notDetermined for the microphone alone; accessibility comes out
    // as granted or denied.
    enum Value { granted, denied, notDetermined };
    QUENDLE_NAMED_ENUM(PermissionState, { granted, u"granted" }, { denied, u"denied" },
        { notDetermined, u"notDetermined" })
};

} // namespace quendle
