/*
 * Holds the recognizer in use behind a mutex, so that calls from several threads create the
 * default once and may replace it at any time.
 */
#include "SpeechRecognizer.h"

#include "Platform/Speech/PocketsphinxRecognizer.h"

#include <mutex>

namespace quendle {

namespace {
std::mutex sharedMutex;
// Both callers hold sharedMutex for as long as they use this reference.
std::shared_ptr<SpeechRecognizer>& installed()
{
    static std::shared_ptr<SpeechRecognizer> recognizer;
    return recognizer;
}
} // namespace

SpeechRecognizer::~SpeechRecognizer() = default;

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::shared()
{
    std::lock_guard lock(sharedMutex);
    if (!installed())
        installed() = std::make_shared<PocketsphinxRecognizer>();
    // Returned by value: a caller in the middle of a recognition keeps its recognizer alive even
    // if setShared replaces it.
    return installed();
}

void SpeechRecognizer::setShared(std::shared_ptr<SpeechRecognizer> recognizer)
{
    std::lock_guard lock(sharedMutex);
    installed() = std::move(recognizer);
}

} // namespace quendle
