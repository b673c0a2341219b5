#pragma once

#include "HUD/HUDPosition.h"
#include "Polish/PolishModel.h"
#include "Polish/TextStyle.h"
#include "Transcription/SpokenLanguages.h"
#include "Transcription/TranscriptionModel.h"

#include <QStringList>
#include <QUrl>

namespace quendle {

class UserDefaults;

// The typed front over the standard user defaults: every getter reads the store when called
// and applies its own fallback; every setter writes at once.
class Preferences {
public:
    Preferences() = delete;

    static UserDefaults& defaults();

    // The built-in base URL of the Quendle service, used when "serverURL" holds no valid URL.
    static QUrl builtInServerURL();
    static QUrl serverURL();
    // The maker's web host: the privacy and terms pages and the update feed live under it.
    static QUrl makerHost();
    // OpenAI's platform web site, where API keys are made ("/api-keys").
    static QUrl openAIPlatformHost();

    static bool playsSounds();
    static void setPlaysSounds(bool value);
    static HUDPosition hudPosition();
    static void setHudPosition(HUDPosition value);
    static TranscriptionModel transcriptionModel();
    static void setTranscriptionModel(TranscriptionModel value);
    static bool polishEnabled();
    static void setPolishEnabled(bool value);
    static PolishModel polishModel();
    static void setPolishModel(PolishModel value);
    static TextStyle textStyle();
    static void setTextStyle(TextStyle value);
    static QStringList vocabulary();
    static void setVocabulary(const QStringList& value);
    static SpokenLanguages spokenLanguages();
    static void setSpokenLanguages(const SpokenLanguages& value);
    static double doubleTapWindow();
    static void setDoubleTapWindow(double seconds);
    static bool forcesOnboarding();
    static bool probesKeychainAtLaunch();
};

} // namespace quendle
