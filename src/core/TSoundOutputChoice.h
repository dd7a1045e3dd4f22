#pragma once

#include <QList>
#include <QString>

#include "core/ISoundOutputs.h"

// Where the program's sound goes: to the output the user chose while the server has it,
// to the system default otherwise (none chosen, or the chosen one unplugged or gone with
// its server), and back to the chosen one when it returns. A plain value: the libpulse
// side keeps one under its lock, the window asks it what to say.
class TSoundOutputChoice
{
public:
    enum class TWhere
    {
        Default,        // nothing chosen: the system default
        Chosen,         // the chosen output, which the server has
        DefaultInstead  // the chosen output is missing: the system default until it returns
    };

    void SetChosen(const QString &name) { chosen = name; }
    const QString &Chosen() const { return chosen; }
    void SetOutputs(const QList<ISoundOutputs::TOutput> &now) { outputs = now; }
    const QList<ISoundOutputs::TOutput> &Outputs() const { return outputs; }

    TWhere Where() const;
    // The output's name to send the sound to; empty for the system default.
    QString Target() const;
    // The chosen output among those listed, or null.
    const ISoundOutputs::TOutput *ChosenOutput() const;

private:
    QString chosen;
    QList<ISoundOutputs::TOutput> outputs;
};
