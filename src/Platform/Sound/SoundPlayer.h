#pragma once

#include <QString>
#include <memory>

namespace quendle {

// Plays the program's short named cues ("Tink" when a recording starts, "Pop" when it ends).
// Linux has no named system sounds, so the cues ship with the program.
class SoundPlayer {
public:
    virtual ~SoundPlayer();
    virtual void play(const QString& name) = 0;

    // The player of the program; tests install a fake. Null restores the desktop's.
    static SoundPlayer& shared();
    static void setShared(std::shared_ptr<SoundPlayer> player);
};

} // namespace quendle
