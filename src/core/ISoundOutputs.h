#pragma once

#include <QList>
#include <QString>

#include <functional>

// The sound server's outputs, and which of them the program's sound goes to. What the
// window's Sound output menu works with; the libpulse side (audio/TSoundOutputs) follows
// the server on a thread of its own.
//
// Threads: every call is thread-safe and returns at once (it reads or sets a copy kept
// under a lock; nothing waits for the server). The change handler is called on the
// follower's own thread whenever the list of outputs, or where the sound goes, changes;
// it must only hand the news on (post an event) and return.
class ISoundOutputs
{
public:
    struct TOutput
    {
        QString Name;         // the server's name for it, what is remembered
        QString Description;  // what the user is shown: "Built-in Audio Analog Stereo"
        bool operator==(const TOutput &) const = default;
    };

    virtual ~ISoundOutputs() = default;

    // The outputs the server has now, in its order; empty without a server.
    virtual QList<TOutput> Outputs() const = 0;
    // True once the server has been asked at least once, whatever it answered.
    virtual bool Listed() const = 0;
    // True while a sound server answers; false before it has been asked, and while none
    // does (nothing is heard then).
    virtual bool Answering() const = 0;
    // The output chosen for the sound, by name; empty for the system default.
    virtual QString Chosen() const = 0;
    virtual void Choose(const QString &name) = 0;
    // Null for none. After SetChangeHandler returns, the handler it replaced is not called.
    virtual void SetChangeHandler(std::function<void()> handler) = 0;
};
