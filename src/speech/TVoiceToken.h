#pragma once

#include <QString>

// One installed voice, as the voice catalogue lists it. One token type covers every
// synthesiser family; Family says which one speaks with it.
// Plain data, copied between threads by value.
struct TVoiceToken
{
    static inline const QString EspeakFamily = QStringLiteral("espeak-ng");
    static inline const QString FliteFamily = QStringLiteral("flite");
    static inline const QString OpenJTalkFamily = QStringLiteral("openjtalk");

    QString Id;                     // the synthesiser's own name for the voice
    QString Description;            // the text shown in the voice box
    QString Language;               // hexadecimal language identifiers, such as "409" or "411 409"; may be empty
    QString Family = EspeakFamily;  // the synthesiser family the voice belongs to
};
