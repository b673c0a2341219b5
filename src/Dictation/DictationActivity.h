#pragma once

namespace quendle {

// What the dictation is doing at this moment, which the status menu shows.
enum class DictationActivity { idle, recording, transcribing };

} // namespace quendle
