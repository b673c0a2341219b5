#pragma once

#include "Platform/Audio/AudioInputBackend.h"

#include <optional>
#include <vector>

namespace quendle::test {

// An audio input the test drives: it says which device and format there are, refuses to start
// when told, and hands blocks to the installed tap when the test delivers them.
class FakeAudioInputBackend final : public AudioInputBackend {
public:
    bool hasDevice = true;
    AudioFormat format = AudioFormat::speech();
    std::optional<QString> startFailure;
    // A block still in flight when the capture is stopped: stopCapture() hands it to the tap
    // before returning, as a real capture thread finishing its last delivery would.
    std::optional<std::vector<std::byte>> blockInFlightAtStop;

    int startCount = 0;
    std::vector<AudioFormat> startedFormats;
    std::vector<int> startedBlockSizes;

    bool hasDefaultInputDevice() override { return hasDevice; }
    AudioFormat inputFormat() override { return hasDevice ? format : AudioFormat {}; }
    std::optional<QString> startCapture(
        const AudioFormat& captureFormat, int framesPerBlock, Tap tap) override;
    void stopCapture() override;
    bool isCapturing() const override { return static_cast<bool>(m_tap); }

    // Hands `bytes` to the tap as one block in the capture's format; false when none runs.
    bool deliver(const std::vector<std::byte>& bytes);
    // The desktop switched to another input (or to none, with no channels).
    void changeConfiguration(bool device, AudioFormat newFormat);

private:
    Tap m_tap;
    AudioFormat m_captureFormat;
};

} // namespace quendle::test
