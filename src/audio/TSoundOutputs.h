#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "audio/ISinkTarget.h"
#include "core/ISoundOutputs.h"
#include "core/TSoundOutputChoice.h"

struct pa_context;
struct pa_mainloop_api;
struct pa_sink_info;
struct pa_threaded_mainloop;
struct pa_time_event;

// Follows the sound server's outputs (sinks) with libpulse: lists them, hears them come
// and go, and says where the program's sound goes (TSoundOutputChoice's rule) to the
// window (ISoundOutputs) and to every TPulseAudioOutput (ISinkTarget), which moves its
// stream there.
//
// Threads and lifetimes: it owns one libpulse threaded main loop for its whole life, and
// the context on it; both are touched only with the loop's lock held, and libpulse calls
// back only on the loop's thread. A server that goes away, or never answers, leaves the
// list empty, and a new connection is tried every RetryUs. What the callers read is a
// copy kept under a mutex of its own, so no caller waits for the loop or the server.
class TSoundOutputs final : public ISoundOutputs, public ISinkTarget
{
public:
    static constexpr std::uint64_t RetryUs = 1'000'000;

    // `server` is libpulse's server string; empty for the user's own server.
    explicit TSoundOutputs(const QByteArray &server = QByteArray());
    ~TSoundOutputs() override;

    TSoundOutputs(const TSoundOutputs &) = delete;
    TSoundOutputs &operator=(const TSoundOutputs &) = delete;

    // ISoundOutputs
    QList<TOutput> Outputs() const override;
    bool Listed() const override;
    bool Answering() const override;
    QString Chosen() const override;
    void Choose(const QString &name) override;
    void SetChangeHandler(std::function<void()> handler) override;

    // ISinkTarget
    QByteArray Target(std::uint64_t &generation) const override;
    int Watch(std::function<void()> changed) override;
    void Unwatch(int watch) override;

private:
    // With the loop's lock held.
    void Connect();
    void Drop();
    void ListSinks();
    void Retry();
    void Failed(const char *what);
    static void OnContextState(pa_context *context, void *self);
    static void OnSink(pa_context *context, const pa_sink_info *info, int eol, void *self);
    static void OnRetry(pa_mainloop_api *api, pa_time_event *event, const struct timeval *tv, void *self);

    // Changes the choice under the lock and tells the handler when anything changed.
    // `answered`: the server has been asked and has answered (true) or not (false).
    void Change(const std::function<void(TSoundOutputChoice &)> &change, std::optional<bool> answered = {});

    const QByteArray server;
    pa_threaded_mainloop *loop = nullptr;

    // Guarded by the loop's lock.
    pa_context *context = nullptr;
    pa_time_event *retryEvent = nullptr;
    QList<TOutput> gathering;  // the sinks of the listing on its way
    bool listing = false;      // a listing is on its way
    bool listAgain = false;    // something changed while it was: list once more after it
    bool failing = false;      // a failure was logged, and no connection was made since

    // Guarded by `state`.
    mutable std::mutex state;
    TSoundOutputChoice choice;
    bool listed = false;
    bool answering = false;
    std::uint64_t generation = 1;

    // Guarded by `handlerLock`, held while the handler and the watchers run.
    std::mutex handlerLock;
    std::function<void()> handler;
    std::vector<std::pair<int, std::function<void()>>> watchers;
    int lastWatch = 0;
};
