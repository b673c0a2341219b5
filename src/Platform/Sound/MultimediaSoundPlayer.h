#pragma once

#include "Platform/Sound/SoundPlayer.h"

#include <QObject>

namespace quendle {

// Plays the cues from the program's resources through Qt Multimedia on the default output.
// Every cue gets an effect of its own that goes, with its stream on the sound server, as soon
// as the cue has ended: a stream left open keeps the output running while the program idles.
// The decoded sound stays in Qt's sample cache, so a cue is not decoded again at each play.
class MultimediaSoundPlayer final : public SoundPlayer {
public:
    void play(const QString& name) override;

private:
    // Parent of the cues still playing; they end with the player.
    QObject m_cues;
};

} // namespace quendle
