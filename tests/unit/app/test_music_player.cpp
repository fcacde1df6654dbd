// A music player for the shell's tests: toggleMute flips `muted`, nothing else is played.
#include "audio/music_player.h"

MusicPlayer::MusicPlayer() = default;

MusicPlayer* MusicPlayer::instance() {
    static MusicPlayer player;
    return &player;
}

void MusicPlayer::toggleMute() {
    muted = !muted;
}
