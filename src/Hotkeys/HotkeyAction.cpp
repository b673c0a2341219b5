#include "HotkeyAction.h"

#include "Support/RawValue.h"

#include <QCoreApplication>

namespace quendle {

const std::array<HotkeyAction, 5>& HotkeyAction::allCases()
{
    static const std::array<HotkeyAction, 5> cases { dictatePushToTalk, dictateToggle, dictateRaw,
        cancel, openSettings };
    return cases;
}

const std::array<HotkeyAction, 5>& HotkeyAction::matchingOrder()
{
    static const std::array<HotkeyAction, 5> order { cancel, dictatePushToTalk, dictateRaw,
        dictateToggle, openSettings };
    return order;
}

std::optional<HotkeyAction> HotkeyAction::fromRaw(const QString& raw)
{
    return caseWithRawValue<HotkeyAction>(raw);
}

QString HotkeyAction::rawValue() const
{
    switch (m_value) {
    case dictatePushToTalk:
        return QStringLiteral("dictatePushToTalk");
    case dictateToggle:
        return QStringLiteral("dictateToggle");
    case dictateRaw:
        return QStringLiteral("dictateRaw");
    case cancel:
        return QStringLiteral("cancel");
    case openSettings:
        return QStringLiteral("openSettings");
    }
    return {};
}

QString HotkeyAction::title() const
{
    switch (m_value) {
    case dictatePushToTalk:
        return QCoreApplication::translate("Quendle", "Dictate while held");
    case dictateToggle:
        return QCoreApplication::translate("Quendle", "Dictate, press to start and stop");
    case dictateRaw:
        return QCoreApplication::translate("Quendle", "Dictate without polishing");
    case cancel:
        return QCoreApplication::translate("Quendle", "Cancel");
    case openSettings:
        return QCoreApplication::translate("Quendle", "Open settings");
    }
    return {};
}

QString HotkeyAction::detail() const
{
    switch (m_value) {
    case dictatePushToTalk:
        return QCoreApplication::translate("Quendle",
            "Hold the keys, talk, let go. The transcript is inserted where the cursor was.");
    case dictateToggle:
        return QCoreApplication::translate("Quendle",
            "Press once to start, again to stop. Also stops itself after two minutes of "
            "silence.");
    case dictateRaw:
        return QCoreApplication::translate(
            "Quendle", "Same as holding, but inserts the raw transcript with no clean-up.");
    case cancel:
        return QCoreApplication::translate(
            "Quendle", "Throws away the current recording. Esc always does this too.");
    case openSettings:
        return QCoreApplication::translate("Quendle", "Opens this window.");
    }
    return {};
}

} // namespace quendle
