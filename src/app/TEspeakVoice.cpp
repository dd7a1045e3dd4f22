/*
 * Builds a voice whose first synthesiser family is espeak-ng and hands it out only after its start
 * has succeeded. Make does the shared construction without waiting; Create waits right after it,
 * while CreateInBackground puts the wait into the function it returns. SampleRate and DataFolder
 * both go through Espeak and give 0 or an empty string when it returns null.
 */
#include "TEspeakVoice.h"

std::unique_ptr<TEspeakVoice> TEspeakVoice::Make(std::unique_ptr<IAudioOutput> output, const QString &dataPath,
                                                 std::vector<TFamily> more, TEspeakSynthesizer::TReading japanese)
{
    if (!output)
        return nullptr;
    std::vector<TFamily> families;
    // The factory keeps its own path and reading function, since it may run after the caller's
    // arguments are gone.
    families.push_back(
        {TVoiceToken::EspeakFamily, [dataPath, japanese = std::move(japanese)]() -> std::unique_ptr<ISynthesizer> {
             return TEspeakSynthesizer::Create(dataPath, japanese);
         }});
    for (TFamily &family : more)
        families.push_back(std::move(family));
    return std::unique_ptr<TEspeakVoice>(new TEspeakVoice(std::move(output), std::move(families)));
}

std::unique_ptr<TEspeakVoice> TEspeakVoice::Create(std::unique_ptr<IAudioOutput> output, const QString &dataPath,
                                                   std::vector<TFamily> more, TEspeakSynthesizer::TReading japanese)
{
    std::unique_ptr<TEspeakVoice> voice = Make(std::move(output), dataPath, std::move(more), std::move(japanese));
    if (!voice || !voice->WaitStarted())
        return nullptr;
    return voice;
}

std::function<std::unique_ptr<ISpeechVoice>()> TEspeakVoice::CreateInBackground(std::unique_ptr<IAudioOutput> output,
                                                                                const QString &dataPath,
                                                                                std::vector<TFamily> more,
                                                                                TEspeakSynthesizer::TReading japanese)
{
    // std::function needs a copyable callable, so the move-only voice sits behind a shared pointer
    // that all copies of the function share.
    auto pending = std::make_shared<std::unique_ptr<TEspeakVoice>>(
        Make(std::move(output), dataPath, std::move(more), std::move(japanese)));
    return [pending]() -> std::unique_ptr<ISpeechVoice> {
        if (!*pending || !(*pending)->WaitStarted()) {
            pending->reset();
            return nullptr;
        }
        // Leaves the shared pointer's voice null, so a second call fails the check above and
        // returns nullptr.
        return std::move(*pending);
    };
}

TEspeakSynthesizer *TEspeakVoice::Espeak()
{
    return static_cast<TEspeakSynthesizer *>(Synthesizer(TVoiceToken::EspeakFamily));
}

int TEspeakVoice::SampleRate()
{
    TEspeakSynthesizer *espeak = Espeak();
    return espeak ? espeak->SampleRate() : 0;
}

QString TEspeakVoice::DataFolder()
{
    TEspeakSynthesizer *espeak = Espeak();
    return espeak ? espeak->DataFolder() : QString();
}
