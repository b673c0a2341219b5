#pragma once

#include "Platform/Audio/AudioFormat.h"

#include <QtGlobal>
#include <cstddef>
#include <span>

namespace quendle {

// One block of captured frames as the capture delivers it; the bytes belong to the caller and
// are valid only during the delivery.
struct AudioBuffer {
    AudioFormat format;
    std::span<const std::byte> data;

    qsizetype frameCount() const
    {
        const int frameBytes = format.bytesPerFrame();
        return frameBytes > 0 ? static_cast<qsizetype>(data.size()) / frameBytes : 0;
    }
};

} // namespace quendle
