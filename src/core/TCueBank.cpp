/*
 * LoadCues fills the images that PlayCue and PlayCueAt hand to the player, so it must run before a
 * cue can sound.
 */
#include "TCueBank.h"

#include <QFile>

#include "core/ICuePlayer.h"

const char *const TCueBank::Resources[TCueBank::CueCount] = {":/cues/cue_start.wav", ":/cues/cue_stop.wav"};

void TCueBank::LoadCues()
{
    for (size_t i = 0; i < images.size(); ++i) {
        QFile file(QString::fromLatin1(Resources[i]));
        QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // An empty read becomes a null array, because the play functions test isNull, which an
        // empty array can pass.
        images[i] = bytes.isEmpty() ? QByteArray() : bytes;
    }
}

void TCueBank::PlayCue(int cue)
{
    if (cue < 0 || cue >= CueCount)
        return;
    const QByteArray &image = images[static_cast<size_t>(cue)];
    if (image.isNull() || !player)
        return;
    player->Play(image);
}

bool TCueBank::PlayCueAt(int cue, int inMs)
{
    // Checked before the cast, which would turn -1 into a huge index.
    if (cue < 0 || cue >= CueCount)
        return false;
    const QByteArray &image = images[static_cast<size_t>(cue)];
    if (image.isNull() || !player)
        return false;
    return player->PlayAt(image, inMs);
}
