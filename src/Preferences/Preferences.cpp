#include "Preferences.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Support/Text.h"

#include <QHostAddress>

namespace quendle {

namespace {

const QString serverURLKey = QStringLiteral("serverURL");
const QString playSoundsKey = QStringLiteral("playSounds");
const QString hudPositionKey = QStringLiteral("hudPosition");
const QString transcriptionModelKey = QStringLiteral("transcriptionModel");
const QString polishEnabledKey = QStringLiteral("polishEnabled");
const QString polishModelKey = QStringLiteral("polishModel");
const QString textStyleKey = QStringLiteral("textStyle");
const QString vocabularyKey = QStringLiteral("vocabulary");
const QString doubleTapWindowKey = QStringLiteral("doubleTapWindow");
const QString forceOnboardingKey = QStringLiteral("forceOnboarding");
const QString probeKeychainAtLaunchKey = QStringLiteral("probeKeychainAtLaunch");

constexpr double defaultDoubleTapWindow = 0.3;

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The service receives the device token, so a stored URL must not send it in clear text to
// another machine: plain HTTP is accepted only for this machine, where the test servers run.
bool isAcceptableServerURL(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

// Present under the key: its Boolean reading; absent: the fallback.
bool booleanOr(const QString& key, bool fallback)
{
    UserDefaults& store = Preferences::defaults();
    return store.contains(key) ? store.boolean(key) : fallback;
}

template <typename Enumeration> Enumeration enumerationOr(const QString& key, Enumeration fallback)
{
    const auto raw = Preferences::defaults().string(key);
    if (!raw)
        return fallback;
    return Enumeration::fromRaw(*raw).value_or(fallback);
}

} // namespace

UserDefaults& Preferences::defaults()
{
    return UserDefaults::standard();
}

QUrl Preferences::builtInServerURL()
{
    return QUrl(QStringLiteral("https://api.quendle.app"));
}

QUrl Preferences::makerHost()
{
    return QUrl(QStringLiteral("https://quendle.app"));
}

QUrl Preferences::openAIPlatformHost()
{
    return QUrl(QStringLiteral("https://platform.openai.com"));
}

QUrl Preferences::serverURL()
{
    const auto stored = defaults().string(serverURLKey);
    if (!stored)
        return builtInServerURL();
    const QUrl url(*stored, QUrl::StrictMode);
    return isAcceptableServerURL(url) ? url : builtInServerURL();
}

bool Preferences::playsSounds()
{
    return booleanOr(playSoundsKey, true);
}

void Preferences::setPlaysSounds(bool value)
{
    defaults().setBool(playSoundsKey, value);
}

HUDPosition Preferences::hudPosition()
{
    return enumerationOr<HUDPosition>(hudPositionKey, HUDPosition::aboveDock);
}

void Preferences::setHudPosition(HUDPosition value)
{
    defaults().setString(hudPositionKey, value.rawValue());
}

TranscriptionModel Preferences::transcriptionModel()
{
    // The only model there is; whatever is stored cannot name another.
    return TranscriptionModel::gptTranscribe;
}

void Preferences::setTranscriptionModel(TranscriptionModel value)
{
    defaults().setString(transcriptionModelKey, value.rawValue());
}

bool Preferences::polishEnabled()
{
    return booleanOr(polishEnabledKey, false);
}

void Preferences::setPolishEnabled(bool value)
{
    defaults().setBool(polishEnabledKey, value);
}

PolishModel Preferences::polishModel()
{
    return enumerationOr<PolishModel>(polishModelKey, PolishModel::gpt5Mini);
}

void Preferences::setPolishModel(PolishModel value)
{
    defaults().setString(polishModelKey, value.rawValue());
}

TextStyle Preferences::textStyle()
{
    return enumerationOr<TextStyle>(textStyleKey, TextStyle::plain);
}

void Preferences::setTextStyle(TextStyle value)
{
    defaults().setString(textStyleKey, value.rawValue());
}

QStringList Preferences::vocabulary()
{
    return defaults().stringArray(vocabularyKey).value_or(QStringList());
}

void Preferences::setVocabulary(const QStringList& value)
{
    QStringList entries;
    for (const QString& entry : value) {
        const QString trimmedEntry = text::trimmed(entry);
        if (!trimmedEntry.isEmpty())
            entries.append(trimmedEntry);
    }
    defaults().setStringArray(vocabularyKey, entries);
}

SpokenLanguages Preferences::spokenLanguages()
{
    return SpokenLanguages::load(defaults());
}

void Preferences::setSpokenLanguages(const SpokenLanguages& value)
{
    value.save(defaults());
}

double Preferences::doubleTapWindow()
{
    const double stored = defaults().number(doubleTapWindowKey).value_or(0);
    return stored > 0 ? stored : defaultDoubleTapWindow;
}

void Preferences::setDoubleTapWindow(double seconds)
{
    defaults().setDouble(doubleTapWindowKey, seconds);
}

bool Preferences::forcesOnboarding()
{
    return defaults().boolean(forceOnboardingKey);
}

bool Preferences::probesKeychainAtLaunch()
{
    return defaults().boolean(probeKeychainAtLaunchKey);
}

} // namespace quendle
