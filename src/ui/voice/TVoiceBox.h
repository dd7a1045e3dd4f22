#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "speech/TVoiceCatalog.h"
#include "speech/TVoiceToken.h"

class QComboBox;
class TSpeechEngine;

// The voice box: the installed voices named and ordered in the window's language, the
// one picked handed to the speech engine, and the box's hint naming it. It owns the
// catalogue (item i of the box is voice i); the combo box belongs to the window. Text
// typed into the box's field never chooses a voice. GUI thread only; nothing blocks.
class TVoiceBox : public QObject
{
    Q_OBJECT

public:
    TVoiceBox(QComboBox *box, QObject *parent);

    // Fills the box with `installed`, arranged for `langCode`, and chooses the most
    // natural voice of the desktop's language; the engine (may be null) is told of the
    // whole catalogue and of the voice chosen.
    void Load(const QList<TVoiceToken> &installed, const QString &langCode, bool japaneseDesktop,
              TSpeechEngine *engine);
    // Names and orders the voices for `langCode`; the chosen one stays chosen.
    void Arrange(const QString &langCode);
    // Whether some installed voice reads `text`: the chosen one, or one for its script.
    bool CanRead(const QString &text) const;
    // Whether the text will pass in silence having nothing to say: no letter or digit,
    // with a chosen voice that says nothing for emoji and symbols (all but espeak-ng).
    bool SaysNothing(const QString &text) const;
    // Why `text` will pass in silence in a run, as the TUiTexts key of the grid's warning
    // ("Message.NothingToSay", "Message.NoVoiceReadsText"); null when it will be said or
    // before the voices are known. The grid and the log at a run's start ask this one rule.
    const char *SilenceKey(const QString &text) const;
    void Clear();
    // Whether Load has given the installed voices (none may be installed).
    bool Loaded() const { return loaded; }

    const TVoiceCatalog &Catalog() const { return catalog; }

private:
    // Refills the box from the catalogue with `index` selected (-1: none).
    void Fill(int index);
    void Picked();

    QComboBox *box;
    TVoiceCatalog catalog;
    TSpeechEngine *engine = nullptr;
    bool loaded = false;
};
