#pragma once

#include <QString>

// One installed voice of the synthesiser, as the voice catalogue lists it.
struct TVoiceToken
{
    QString Id;           // the synthesiser's own name for the voice
    QString Description;  // the text shown in the voice box
    QString Language;     // hexadecimal language identifiers, such as "409" or "411 409"; may be empty
};
