#include "Providers.h"

#include "Account/ServerAPI.h"
#include "Account/ServerTextPolisher.h"
#include "Account/ServerTranscriptionClient.h"
#include "Account/ServiceMode.h"
#include "Polish/OpenAITextPolisher.h"
#include "Preferences/Preferences.h"
#include "Security/KeychainStore.h"
#include "Transcription/OpenAITranscriptionClient.h"

namespace quendle {

namespace {

// Read at each use, so a key changed in the settings applies to the next request; in the
// background, so a keyring that is slow to answer holds up only the dictation that needs it.
QCoro::Task<std::optional<QString>> openAIKey()
{
    const KeychainStore keychain;
    co_return co_await keychain.readAsync(KeychainStore::Account::openAIKey);
}

// The OpenAI host's one session, kept while the program runs, so that the polish request and
// the next dictation go over the connection and TLS session that an earlier request opened
// instead of paying for new ones; the session never hands the server a request twice. Never
// destroyed: it would outlive the application object.
std::shared_ptr<HttpSession> openAISession()
{
    static const auto* const kept
        = new std::shared_ptr<HttpSession>(std::make_shared<HttpSession>());
    return *kept;
}

} // namespace

std::unique_ptr<TranscriptionProvider> Providers::transcription()
{
    if (ServiceMode::current() == ServiceMode::ownKey)
        return std::make_unique<OpenAITranscriptionClient>(
            Preferences::transcriptionModel(), &openAIKey, openAISession());
    return std::make_unique<ServerTranscriptionClient>(ServerAPI::live());
}

std::unique_ptr<PolishProvider> Providers::polisher(const QString& templateFolder)
{
    if (ServiceMode::current() == ServiceMode::service)
        return std::make_unique<ServerTextPolisher>(ServerAPI::live());
    try {
        PolishPrompt::Templates templates = PolishPrompt::templates(templateFolder);
        return std::make_unique<OpenAITextPolisher>(
            Preferences::polishModel(), std::move(templates), &openAIKey, openAISession());
    } catch (const PolishPrompt::Failure&) {
        return nullptr;
    }
}

} // namespace quendle
