#include "PermissionRow.h"

#include "DesignSystem/BrenButton.h"
#include "DesignSystem/Palette.h"
#include "Settings/SettingsText.h"
#include "Settings/StatusDot.h"
#include "Support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quendle {

PermissionRow::PermissionRow(Permission permission, PermissionState state,
    std::function<void()> onRequest, std::function<void()> onOpenSettings, QWidget* parent)
    : QWidget(parent)
    , m_permission(permission)
{
    setObjectName(permission.rawValue());
    const bool isGranted = state == PermissionState::granted;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(SettingsText::label(permission.title(), 13, QFont::Medium, &Palette::ink));
    texts->addWidget(
        SettingsText::label(permission.rationale(), 12, QFont::Normal, &Palette::secondary, true));
    top->addLayout(texts, 1);
    const TextColour::Member colour = isGranted ? &Palette::success : &Palette::warningInk;
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(new StatusDot(colour));
    auto* statusText = SettingsText::label(
        isGranted ? localized("Granted") : localized("Not granted"), 12, QFont::Medium, colour);
    statusText->setObjectName(QStringLiteral("status"));
    status->addWidget(statusText);
    top->addLayout(status);
    top->setAlignment(status, Qt::AlignTop);
    column->addLayout(top);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_grant = new BrenButton(localized("Grant…"),
        isGranted ? BrenButton::Emphasis::normal : BrenButton::Emphasis::filled,
        std::move(onRequest));
    m_grant->setObjectName(QStringLiteral("grant-") + permission.rawValue());
    m_grant->setEnabled(!isGranted);
    m_grant->setAccessibleName(localized("Grant…") + QStringLiteral(" — ") + permission.title());
    buttons->addWidget(m_grant);
    m_settings = new BrenButton(localized("Open the system settings"), BrenButton::Emphasis::normal,
        std::move(onOpenSettings));
    m_settings->setObjectName(QStringLiteral("settings-") + permission.rawValue());
    m_settings->setAccessibleName(
        localized("Open the system settings") + QStringLiteral(" — ") + permission.title());
    buttons->addWidget(m_settings);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

// Said where the button is, since nothing opened: what Linux calls the permission, and where
// its switch lives.
QString PermissionRow::whereToLook(Permission permission)
{
    if (permission == Permission::accessibility)
        return localized("No settings page opened. On Linux this permission is the X11 session "
                         "itself: choose one such as “GNOME on Xorg” on the login screen.");
    return localized("No settings page opened. Look in your desktop’s sound settings: the "
                     "microphone must be on and not muted.");
}

void PermissionRow::showWhereToLook()
{
    const QString sentence = whereToLook(m_permission);
    auto* note = SettingsText::label(sentence, 12, QFont::Normal, &Palette::secondary, true);
    note->setObjectName(QStringLiteral("whereToLook"));
    layout()->addWidget(note);
    // A screen reader hears it with the button the user pressed.
    m_settings->setAccessibleDescription(sentence);
}

} // namespace quendle
