/*
 * Builds the settings of one insertion from the user defaults, checking each value separately so
 * that one bad entry costs only its own setting. Values that are absent or rejected come from the
 * fallback configuration. The finished configuration also works out how long the clipboard is held
 * for a text of a given length.
 */
#include "InsertionConfiguration.h"

#include "Platform/Defaults/UserDefaults.h"

#include <algorithm>
#include <functional>

namespace quendle {

namespace {

std::vector<InsertionMethod> readOrder(const UserDefaults& defaults)
{
    const auto names = defaults.stringArray(QStringLiteral("insertionOrder"));
    std::vector<InsertionMethod> order;
    for (const QString& name : names.value_or(QStringList())) {
        // Unknown names are skipped and the rest keep their order; repeats stay in.
        if (const auto method = InsertionMethod::fromRaw(name))
            order.push_back(*method);
    }
    return order;
}

// A number stored under `key` that `accepts`, or `fallback`. Only JSON numbers count.
double readNumber(const UserDefaults& defaults, const QString& key,
    const std::function<bool(double)>& accepts, double fallback)
{
    const QVariant value = defaults.object(key);
    // An absent key gives an invalid variant and a stored string such as "0.5" has another type,
    // so both take the fallback without being converted.
    if (value.typeId() != QMetaType::Double)
        return fallback;
    const double number = value.toDouble();
    return accepts(number) ? number : fallback;
}

} // namespace

InsertionConfiguration InsertionConfiguration::fallback()
{
    InsertionConfiguration configuration;
    configuration.order = { InsertionMethod::clipboard, InsertionMethod::accessibility };
    return configuration;
}

InsertionConfiguration InsertionConfiguration::current()
{
    return read(UserDefaults::standard());
}

InsertionConfiguration InsertionConfiguration::read(const UserDefaults& defaults)
{
    const InsertionConfiguration defaultValues = fallback();
    // Zero is refused for the base delay and the timeout but accepted for the delay per character,
    // where it makes the hold independent of length. NaN fails both comparisons.
    const auto positive = [](double value) { return value > 0; };
    const auto notNegative = [](double value) { return value >= 0; };
    InsertionConfiguration configuration;
    configuration.order = readOrder(defaults);
    // An order that is absent, empty or made up of unknown names would leave no method to try.
    if (configuration.order.empty())
        configuration.order = defaultValues.order;
    configuration.clipboardRestoreDelay
        = readNumber(defaults, QStringLiteral("insertionClipboardRestoreDelay"), positive,
            defaultValues.clipboardRestoreDelay);
    configuration.clipboardRestoreDelayPerCharacter
        = readNumber(defaults, QStringLiteral("insertionClipboardRestoreDelayPerCharacter"),
            notNegative, defaultValues.clipboardRestoreDelayPerCharacter);
    configuration.accessibilityTimeout
        = readNumber(defaults, QStringLiteral("insertionAccessibilityTimeout"), positive,
            defaultValues.accessibilityTimeout);
    return configuration;
}

double InsertionConfiguration::restoreDelay(qsizetype characters) const
{
    // With the default values, 100 characters give 0.3 + 0.2 = 0.5 seconds, and the cap is reached
    // at 1350 characters. It also limits a configured base delay above three seconds.
    return std::min(maximumRestoreDelay,
        clipboardRestoreDelay + clipboardRestoreDelayPerCharacter * double(characters));
}

} // namespace quendle
