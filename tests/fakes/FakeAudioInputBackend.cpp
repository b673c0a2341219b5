/*
 * Records each start request, refused ones included, but keeps the tap only when the start
 * succeeds. Delivered blocks go through that tap on the calling thread until the stop drops it.
 */
#include "FakeAudioInputBackend.h"

namespace quendle::test {

std::optional<QString> FakeAudioInputBackend::startCapture(
    const AudioFormat& captureFormat, int framesPerBlock, Tap tap)
{
    ++startCount;
    startedFormats.push_back(captureFormat);
    startedBlockSizes.push_back(framesPerBlock);
    if (startFailure)
        return startFailure;
    m_tap = std::move(tap);
    m_captureFormat = captureFormat;
    return std::nullopt;
}

void FakeAudioInputBackend::stopCapture()
{
    // This must come before the tap is dropped, and the exchange empties the slot first.
    if (m_tap && blockInFlightAtStop)
        deliver(*std::exchange(blockInFlightAtStop, std::nullopt));
    m_tap = nullptr;
}

bool FakeAudioInputBackend::deliver(const std::vector<std::byte>& bytes)
{
    if (!m_tap)
        return false;
    m_tap({ m_captureFormat, bytes });
    return true;
}

void FakeAudioInputBackend::changeConfiguration(bool device, AudioFormat newFormat)
{
    hasDevice = device;
    format = newFormat;
    Q_EMIT configurationChanged();
}

} // namespace quendle::test
