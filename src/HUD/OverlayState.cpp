#include "HUD/OverlayState.h"

#include "Support/Text.h"

#include <algorithm>

namespace quendle {

namespace {
using namespace std::chrono_literals;

// About fourteen characters a second: a sentence of the error table that names where to look
// ("Check it in Settings → Model") is read to its end before it goes. A short one keeps two
// seconds; a long detail from a server is cut off at ten.
constexpr Duration readingTimePerCharacter = 70ms;
constexpr Duration shortestFailure = 2s;
constexpr Duration longestFailure = 10s;
} // namespace

std::optional<Duration> OverlayState::showsFor() const
{
    switch (m_kind) {
    case Kind::failed:
        return std::clamp<Duration>(readingTimePerCharacter * text::characterCount(m_text),
            shortestFailure, longestFailure);
    case Kind::notice:
        return 6s;
    case Kind::hint:
        return 1500ms;
    case Kind::recording:
    case Kind::processing:
        break;
    }
    return std::nullopt;
}

} // namespace quendle
