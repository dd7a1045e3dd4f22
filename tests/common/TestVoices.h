#pragma once

#include "speech/TVoiceToken.h"

// Voices of every family as a catalogue names them, for tests that choose among them
// without the synthesisers themselves.
namespace TestVoices {

inline TVoiceToken Voice(const QString &family, const QString &id)
{
    TVoiceToken token;
    token.Family = family;
    token.Id = id;
    return token;
}

inline const TVoiceToken OpenJTalk = Voice(TVoiceToken::OpenJTalkFamily, "/voices/m001.htsvoice");
inline const TVoiceToken Slt = Voice(TVoiceToken::FliteFamily, "slt");
inline const TVoiceToken EspeakJa = Voice(TVoiceToken::EspeakFamily, "jpx/ja");
inline const TVoiceToken EspeakEn = Voice(TVoiceToken::EspeakFamily, "gmw/en-US");
inline const TVoiceToken EspeakDe = Voice(TVoiceToken::EspeakFamily, "gmw/de");
inline const TVoiceToken EspeakRu = Voice(TVoiceToken::EspeakFamily, "zle/ru");
inline const TVoiceToken EspeakCmn = Voice(TVoiceToken::EspeakFamily, "sit/cmn");

}  // namespace TestVoices
