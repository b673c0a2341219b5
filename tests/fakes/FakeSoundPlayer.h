#pragma once

#include "Platform/Sound/SoundPlayer.h"

#include <QStringList>

namespace quendle::test {

// Remembers the cues asked for, in order, and plays nothing.
class FakeSoundPlayer final : public SoundPlayer {
public:
    void play(const QString& name) override { played.append(name); }
    QStringList played;
};

} // namespace quendle::test
