/*
 * Binds each seam of the dictation pipeline to the desktop code that serves it, and builds the
 * coordinator from those bindings. The lambdas capture nothing and do their lookups when called,
 * so live() itself creates no provider and reads no setting. Changes to the settings or the
 * focused application are therefore picked up by the next call.
 */
#include "Account/AccountSession.h"
#include "Account/Providers.h"
#include "Dictation/DictationCoordinator.h"
#include "Hotkeys/HotkeyStore.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Workspace/FrontmostApplication.h"
#include "Polish/AppContextReader.h"
#include "Transcription/OnDeviceSpeech.h"

namespace quendle {

// The desktop's pieces behind the pipeline's seams.
DictationCoordinator::Services DictationCoordinator::Services::live()
{
    Services services;
    services.transcriptionProvider
        = [] { return std::shared_ptr<TranscriptionProvider>(Providers::transcription()); };
    services.polisher = [] { return std::shared_ptr<PolishProvider>(Providers::polisher()); };
    services.polishContext = [](const QStringList& vocabulary, TextStyle style) {
        return AppContextReader::current(vocabulary, style);
    };
    services.onDeviceSupported = [] { return OnDeviceSpeech::isSupportedOS(); };
    services.transcribeOnDevice
        = [](std::vector<float> samples, double sampleRate, SpokenLanguages languages,
              QStringList vocabulary, CancelToken token) {
              // The samples, languages and vocabulary arrive by value and are moved on, which
              // spares a second copy of the audio buffer.
              return OnDeviceSpeech::transcribe(std::move(samples), sampleRate,
                  std::move(languages), std::move(vocabulary), token);
          };
    services.insert = [](QString text, CancelToken token) {
        // The insertion configuration is read here for each insertion and is not kept from the
        // time the services were built.
        return TextInserter::shared().insert(
            std::move(text), InsertionConfiguration::current(), std::move(token));
    };
    services.frontmostApplication = [] { return frontmostApplicationIdentifier(); };
    services.toggleKeys = []() -> std::optional<QString> {
        const HotkeyStore store(UserDefaults::standard());
        const auto found = store.bindings().find(HotkeyAction::dictateToggle);
        if (found == store.bindings().end())
            return std::nullopt;
        return found->second.displayCaps().join(u'+');
    };
    return services;
}

std::unique_ptr<DictationCoordinator> DictationCoordinator::makeLive()
{
    // Clock and parent keep their defaults, the system clock and no QObject parent, so the
    // returned pointer is the sole owner. The account is held by reference and must outlive the
    // coordinator.
    return std::make_unique<DictationCoordinator>(std::make_unique<AudioRecorder>(),
        std::make_unique<OverlayHUD>(), AccountSession::shared(), Services::live());
}

} // namespace quendle
