#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "synth/espeak/TEspeakSynthesizer.h"
#include "voice/TSpeechVoice.h"

// The speaking voice with espeak-ng as its first family, which speaks until another
// voice is chosen and whose start decides whether speech works at all; further families
// (Flite, Open JTalk) may stand beside it.
class TEspeakVoice final : public TSpeechVoice
{
public:
    // Starts espeak-ng (see TEspeakSynthesizer::Create for dataPath) and the further
    // families. Returns nullptr when espeak-ng cannot start, or while another espeak-ng
    // voice exists.
    static std::unique_ptr<TEspeakVoice> Create(std::unique_ptr<IAudioOutput> output,
                                                const QString &dataPath = QString(), std::vector<TFamily> more = {},
                                                TEspeakSynthesizer::TReading japanese = {});
    // Like Create, but returns at once while the synthesisers start on the voice's own
    // thread; the returned function waits for the start and then hands out the voice
    // (once), or nullptr when it could not start. Lets start-up build the window while
    // espeak-ng loads its data.
    static std::function<std::unique_ptr<ISpeechVoice>()>
    CreateInBackground(std::unique_ptr<IAudioOutput> output, const QString &dataPath = QString(),
                       std::vector<TFamily> more = {}, TEspeakSynthesizer::TReading japanese = {});

    int SampleRate();
    QString DataFolder();

private:
    using TSpeechVoice::TSpeechVoice;
    static std::unique_ptr<TEspeakVoice> Make(std::unique_ptr<IAudioOutput> output, const QString &dataPath,
                                              std::vector<TFamily> more, TEspeakSynthesizer::TReading japanese);
    TEspeakSynthesizer *Espeak();
};
