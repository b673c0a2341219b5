/*
 * Anchors the interface's destructor and hands out a shared PulseAudio implementation as the
 * default backend.
 */
#include "AudioInputBackend.h"

#include "Platform/Audio/PulseAudioInputBackend.h"

namespace quendle {

AudioInputBackend::~AudioInputBackend() = default;

std::shared_ptr<AudioInputBackend> AudioInputBackend::makeDefault()
{
    return std::make_shared<PulseAudioInputBackend>();
}

} // namespace quendle
