#pragma once

#include "Platform/Sound/SoundPlayer.h"

#include <QHash>
#include <QSoundEffect>
#include <memory>

namespace quendle {

// Plays the cues from the program's resources through Qt Multimedia on the default output.
// Each cue is loaded once and kept, so playing it costs no decoding at the start of a recording.
class MultimediaSoundPlayer final : public SoundPlayer {
public:
    void play(const QString& name) override;

private:
    QSoundEffect* effect(const QString& name);
    QHash<QString, std::shared_ptr<QSoundEffect>> m_effects;
};

} // namespace quendle
