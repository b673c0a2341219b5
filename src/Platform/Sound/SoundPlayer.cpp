/*
 * Holds the one player in use and creates the Qt Multimedia one whenever shared finds the holder
 * empty.
 */
#include "SoundPlayer.h"

#include "Platform/Sound/MultimediaSoundPlayer.h"

namespace quendle {

namespace {
std::shared_ptr<SoundPlayer>& current()
{
    static std::shared_ptr<SoundPlayer> player;
    return player;
}
} // namespace

SoundPlayer::~SoundPlayer() = default;

SoundPlayer& SoundPlayer::shared()
{
    if (!current())
        current() = std::make_shared<MultimediaSoundPlayer>();
    // The holder keeps ownership, so a later setShared may destroy the player behind this
    // reference.
    return *current();
}

void SoundPlayer::setShared(std::shared_ptr<SoundPlayer> player)
{
    current() = std::move(player);
}

} // namespace quendle
