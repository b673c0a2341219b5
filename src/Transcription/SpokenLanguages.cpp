/*
 * Keeps the user's choice between automatic language detection and one or two picked languages,
 * and supplies the codes, names and order for showing it. Stored data and defaults both go through
 * make, which drops unsupported and repeated codes and leaves one or two picks; toggle then keeps
 * the list within those bounds. Picks are ordered from oldest to newest, and the oldest gives way
 * when a third arrives. Names come from ICU in the display locale, and the first picks come from
 * the language variables of the environment.
 */
#include "SpokenLanguages.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Support/Icu.h"
#include "Support/JsonReader.h"
#include "Support/Localized.h"
#include "Support/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <memory>
#include <unicode/coll.h>

namespace quendle {

namespace {

const QString storageKey = QStringLiteral("spokenLanguages");
const QString automaticKey = QStringLiteral("automatic");
const QString pickedKey = QStringLiteral("picked");
constexpr qsizetype maximumPicks = 2;

const QSet<QString>& supportedCodes()
{
    // Built on first use from two lists that are function-local statics themselves, so it does not
    // depend on the order in which globals are initialised.
    static const QSet<QString> codes = [] {
        QSet<QString> all(SpokenLanguages::popular().begin(), SpokenLanguages::popular().end());
        for (const QString& code : SpokenLanguages::rest())
            all.insert(code);
        return all;
    }();
    return codes;
}

QStringList lastPicks(QStringList codes)
{
    // Drops from the front, where the oldest picks are: {en, de, fr} becomes {de, fr}.
    while (codes.size() > maximumPicks)
        codes.removeFirst();
    return codes;
}

// A repeated code would count twice towards the two picks and survive a toggle; the later
// occurrence is the more recent pick, so it is the one kept.
QStringList withoutRepeatsKeepingLast(const QStringList& codes)
{
    QStringList result;
    // Walking backwards meets the latest occurrence first, and prepending restores the original
    // order: {de, en, de} gives {en, de}.
    for (auto it = codes.crbegin(); it != codes.crend(); ++it) {
        if (!result.contains(*it))
            result.prepend(*it);
    }
    return result;
}

QString capitalizedFirstCharacter(const QString& name, const icu::Locale& locale)
{
    // The first character can take more than one UTF-16 unit, so the rest of the name is cut at
    // first.size() and not at 1. The locale matters for the casing: in Turkish a leading "i"
    // becomes "İ".
    const QString first = text::leftCharacters(name, 1);
    icu::UnicodeString head = icu_support::unicodeString(first);
    head.toTitle(nullptr, locale, U_TITLECASE_NO_LOWERCASE);
    return icu_support::qString(head) + name.mid(first.size());
}

QString nameIn(const QString& code, const icu::Locale& displayLocale)
{
    icu::UnicodeString name;
    icu::Locale(code.toUtf8().constData()).getDisplayLanguage(displayLocale, name);
    // Without a display name the code itself is shown, so the row still has a label.
    const QString found = name.isEmpty() ? code : icu_support::qString(name);
    return capitalizedFirstCharacter(found, displayLocale);
}

QStringList sortedByName(QStringList codes, const QLocale& locale)
{
    const icu::Locale displayLocale = icu_support::localeOf(locale);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(displayLocale, status));
    // The names are looked up once per code, not in each comparison. The comparator relies on an
    // entry for every code in the list, because operator[] would insert a missing one during the
    // sort.
    QHash<QString, icu::UnicodeString> names;
    for (const QString& code : codes)
        names.insert(code, icu_support::unicodeString(nameIn(code, displayLocale)));
    std::stable_sort(codes.begin(), codes.end(), [&](const QString& a, const QString& b) {
        // Without a collator the names are compared by code unit, which still gives a consistent
        // order but puts accented letters after "z".
        if (!collator)
            return bool(names[a] < names[b]);
        UErrorCode compareStatus = U_ZERO_ERROR;
        return collator->compare(names[a], names[b], compareStatus) == UCOL_LESS;
    });
    return codes;
}

// A POSIX locale name such as "de_DE.UTF-8@euro" without its encoding and modifier.
QString localeNameBase(const QString& name)
{
    return name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
}

bool namesALanguage(const QString& localeName)
{
    const QString base = localeNameBase(localeName);
    // "C" and "POSIX" stand for the absence of a language choice. The encoding is cut off first,
    // so "C.UTF-8" is turned away as well.
    return !base.isEmpty() && base != QLatin1String("C") && base != QLatin1String("POSIX");
}

} // namespace

SpokenLanguages SpokenLanguages::make(bool automatic, const QStringList& picked)
{
    QStringList supported;
    for (const QString& code : picked) {
        if (isSupported(code))
            supported.append(code);
    }
    // Repeats go before the list is cut to two: {en, de, de} gives {en, de}, whereas cutting first
    // would leave just de.
    supported = withoutRepeatsKeepingLast(supported);
    // The picks are filled even when automatic is on, so switching it off finds a language already
    // chosen.
    if (supported.isEmpty())
        supported = defaultPicked();
    return SpokenLanguages { automatic, lastPicks(supported) };
}

SpokenLanguages SpokenLanguages::defaultValue()
{
    return make(true, {});
}

SpokenLanguages SpokenLanguages::load(const UserDefaults& defaults)
{
    const auto data = defaults.data(storageKey);
    if (!data)
        return defaultValue();
    const auto reader = JsonReader::parseObject(*data);
    if (!reader)
        return defaultValue();
    const auto automatic = reader->boolean(automaticKey).required();
    const auto picked = reader->stringArray(pickedKey).required();
    // These test whether the values are present, not what they are: a stored false for automatic
    // is valid. If either member is missing or of the wrong type, the whole stored choice is
    // replaced by the default.
    if (!automatic || !picked)
        return defaultValue();
    // Goes through make again because stored codes may be repeated, too many or unsupported.
    return make(*automatic, *picked);
}

void SpokenLanguages::save(UserDefaults& defaults) const
{
    const QJsonObject object { { automaticKey, automatic },
        { pickedKey, QJsonArray::fromStringList(picked) } };
    defaults.setData(storageKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void SpokenLanguages::toggle(const QString& code)
{
    if (!isSupported(code))
        return;
    // From {en, de}, toggling fr gives {de, fr} and toggling en gives {de}. Toggling the sole
    // remaining pick does nothing, so the list does not become empty. automatic stays as it was.
    if (!picked.contains(code)) {
        picked.append(code);
        picked = lastPicks(picked);
    } else if (picked.size() > 1) {
        picked.removeAll(code);
    }
}

QStringList SpokenLanguages::apiCodes() const
{
    // An empty list stands for automatic detection; the picks themselves are kept for when it is
    // switched off.
    return automatic ? QStringList() : picked;
}

QStringList SpokenLanguages::ordered(const QLocale& locale) const
{
    QStringList result = picked;
    // After the picks come the popular codes in their fixed order, then the others sorted by name
    // in the given locale. Codes already picked are skipped so that none appears twice.
    for (const QString& code : popular() + sortedByName(rest(), locale)) {
        if (!picked.contains(code))
            result.append(code);
    }
    return result;
}

const QStringList& SpokenLanguages::popular()
{
    static const QStringList codes
        = QStringLiteral("en es ru de fr pt it uk pl tr zh ja ko ar hi").split(QLatin1Char(' '));
    return codes;
}

const QStringList& SpokenLanguages::rest()
{
    static const QStringList codes
        = QStringLiteral("af hy az be bs bg ca hr cs da nl et fi gl el he hu is id kn kk lv lt mk "
                         "ms mr mi ne no fa ro sr sk sl sw sv tl ta th ur vi cy")
              .split(QLatin1Char(' '));
    return codes;
}

bool SpokenLanguages::isSupported(const QString& code)
{
    return supportedCodes().contains(code);
}

QString SpokenLanguages::summary(const QLocale& locale) const
{
    if (automatic)
        return localized("Auto · more than 50 languages");
    QStringList names;
    for (const QString& code : picked)
        names << name(code, locale);
    return names.join(QStringLiteral(", "));
}

QString SpokenLanguages::name(const QString& code, const QLocale& locale)
{
    return nameIn(code, icu_support::localeOf(locale));
}

std::optional<QString> SpokenLanguages::nativeName(const QString& code, const QLocale& locale)
{
    // The language's own locale serves as the display locale, so "de" gives "Deutsch". That is
    // returned beside an English "German", but left out when the interface is German and both
    // names are equal.
    const QString native = nameIn(code, icu::Locale(code.toUtf8().constData()));
    if (native == name(code, locale))
        return std::nullopt;
    return native;
}

QStringList SpokenLanguages::defaultPicked()
{
    return defaultPicked(preferredLanguages());
}

QStringList SpokenLanguages::defaultPicked(const QStringList& preferredLanguages)
{
    QStringList codes;
    for (const QString& identifier : preferredLanguages) {
        // ICU takes the language out of a full locale name, so "pt_BR.UTF-8" gives "pt".
        const QString code
            = QString::fromLatin1(icu::Locale(identifier.toUtf8().constData()).getLanguage());
        if (!code.isEmpty() && isSupported(code) && !codes.contains(code))
            codes.append(code);
    }
    if (codes.isEmpty())
        return { QStringLiteral("en") };
    // Takes the first two, unlike lastPicks, because preferences list the most wanted language
    // first: de_DE, de, en_US, fr gives {de, en}.
    return codes.mid(0, maximumPicks);
}

QStringList SpokenLanguages::preferredLanguages()
{
    // LANGUAGE may hold several names separated by colons; the other variables hold one each. An
    // unset variable adds an empty name, which namesALanguage filters out below. Repeats may
    // remain, and defaultPicked removes them.
    QStringList names
        = qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
        names.append(qEnvironmentVariable(variable));
    QStringList languages;
    for (const QString& name : names) {
        if (namesALanguage(name))
            languages.append(name);
    }
    return languages;
}

} // namespace quendle
