#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <mutex>

#include "core/ISoundOutputs.h"

// The sound server's outputs as a test sets them: Plug replaces the list and tells the
// handler, from whichever thread calls it, as the libpulse side does from its own.
class TFakeSoundOutputs final : public ISoundOutputs
{
public:
    QList<TOutput> Outputs() const override
    {
        std::lock_guard guard(lock);
        return outputs;
    }
    bool Listed() const override
    {
        std::lock_guard guard(lock);
        return listed;
    }
    bool Answering() const override
    {
        std::lock_guard guard(lock);
        return answering;
    }
    QString Chosen() const override
    {
        std::lock_guard guard(lock);
        return chosen;
    }
    void Choose(const QString &name) override
    {
        std::lock_guard guard(lock);
        chosen = name;
    }
    void SetChangeHandler(std::function<void()> next) override
    {
        std::lock_guard guard(lock);
        handler = std::move(next);
    }

    // The server answered with these outputs, or none answers (`answering` false).
    void Plug(const QList<TOutput> &now, bool answeringNow = true)
    {
        std::function<void()> tell;
        {
            std::lock_guard guard(lock);
            outputs = now;
            listed = true;
            answering = answeringNow;
            tell = handler;
        }
        if (tell)
            tell();
    }

private:
    mutable std::mutex lock;
    QList<TOutput> outputs;
    bool listed = false;
    bool answering = false;
    QString chosen;
    std::function<void()> handler;
};
