/*
 * Supplies the speech format and the sample sizes that frame sizes are computed from; an unknown
 * format has size 0.
 */
#include "AudioFormat.h"

namespace quendle {

AudioFormat AudioFormat::speech()
{
    return { SampleFormat::float32, 16000, 1 };
}

int AudioFormat::bytesPerSample() const
{
    switch (sampleFormat) {
    case SampleFormat::uint8:
        return 1;
    case SampleFormat::int16:
        return 2;
    case SampleFormat::int32:
    case SampleFormat::float32:
        return 4;
    case SampleFormat::unknown:
        break;
    }
    return 0;
}

} // namespace quendle
