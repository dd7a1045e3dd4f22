#include "TSoundOutputChoice.h"

TSoundOutputChoice::TWhere TSoundOutputChoice::Where() const
{
    if (chosen.isEmpty())
        return TWhere::Default;
    return ChosenOutput() ? TWhere::Chosen : TWhere::DefaultInstead;
}

QString TSoundOutputChoice::Target() const
{
    return Where() == TWhere::Chosen ? chosen : QString();
}

const ISoundOutputs::TOutput *TSoundOutputChoice::ChosenOutput() const
{
    for (const ISoundOutputs::TOutput &output : outputs) {
        if (output.Name == chosen)
            return &output;
    }
    return nullptr;
}
