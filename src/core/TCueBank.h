#pragma once

#include <QByteArray>

#include <array>

class ICuePlayer;

// The two sound cues as WAVE images held in memory for the life of the program.
// Called on the window's thread; LoadCues reads the compiled-in resources (memory, no
// disk), and playing a cue returns at once.
class TCueBank
{
public:
    enum Cue
    {
        CueStart = 0,
        CueStop = 1
    };
    static constexpr int CueCount = 2;
    // Resource paths of the cues, by index.
    static const char *const Resources[CueCount];

    explicit TCueBank(ICuePlayer *player = nullptr)
        : player(player)
    {}

    // Loads each cue from the program's resources; a cue that cannot be loaded stays
    // null and is silent, the other one is still loaded.
    void LoadCues();
    // Plays a cue asynchronously, replacing one still sounding; a null cue plays nothing.
    void PlayCue(int cue);
    // Plays a cue as PlayCue does, its first sample placed inMs from now. True when the
    // player places it so (ICuePlayer::PlayAt); false when it plays at once, or nothing.
    bool PlayCueAt(int cue, int inMs);
    const QByteArray &Image(int cue) const { return images[static_cast<size_t>(cue)]; }

private:
    ICuePlayer *player;
    std::array<QByteArray, CueCount> images;
};
