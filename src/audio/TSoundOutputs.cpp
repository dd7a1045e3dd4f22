#include "TSoundOutputs.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include "audio/TPulseLoopLock.h"

namespace {

// The retry timer exists for the follower's whole life; between retries it is parked
// this far ahead.
constexpr pa_usec_t ParkedUs = 3600ULL * 1'000'000;

// The wall-clock moment `us` from now, as libpulse's time events take it.
timeval In(pa_usec_t us)
{
    timeval when;
    pa_gettimeofday(&when);
    return *pa_timeval_add(&when, us);
}

}  // namespace

TSoundOutputs::TSoundOutputs(const QByteArray &server)
    : server(server)
{
    loop = pa_threaded_mainloop_new();
    if (loop && pa_threaded_mainloop_start(loop) < 0) {
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }
    if (!loop)
        qFatal("TSoundOutputs: cannot start libpulse's main loop");
    TPulseLoopLock lock(loop);
    const timeval parked = In(ParkedUs);
    retryEvent =
        pa_threaded_mainloop_get_api(loop)->time_new(pa_threaded_mainloop_get_api(loop), &parked, OnRetry, this);
    Connect();
}

TSoundOutputs::~TSoundOutputs()
{
    SetChangeHandler(nullptr);
    {
        TPulseLoopLock lock(loop);
        Drop();
        if (retryEvent)
            pa_threaded_mainloop_get_api(loop)->time_free(retryEvent);
        retryEvent = nullptr;
    }
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

QList<ISoundOutputs::TOutput> TSoundOutputs::Outputs() const
{
    std::lock_guard guard(state);
    return choice.Outputs();
}

bool TSoundOutputs::Listed() const
{
    std::lock_guard guard(state);
    return listed;
}

bool TSoundOutputs::Answering() const
{
    std::lock_guard guard(state);
    return answering;
}

QString TSoundOutputs::Chosen() const
{
    std::lock_guard guard(state);
    return choice.Chosen();
}

void TSoundOutputs::Choose(const QString &name)
{
    Change([&name](TSoundOutputChoice &next) { next.SetChosen(name); });
}

void TSoundOutputs::SetChangeHandler(std::function<void()> next)
{
    std::lock_guard guard(handlerLock);
    handler = std::move(next);
}

QByteArray TSoundOutputs::Target(std::uint64_t &atGeneration) const
{
    std::lock_guard guard(state);
    atGeneration = generation;
    return choice.Target().toUtf8();
}

int TSoundOutputs::Watch(std::function<void()> changed)
{
    std::lock_guard guard(handlerLock);
    watchers.emplace_back(++lastWatch, std::move(changed));
    return lastWatch;
}

void TSoundOutputs::Unwatch(int watch)
{
    std::lock_guard guard(handlerLock);
    std::erase_if(watchers, [watch](const auto &watcher) { return watcher.first == watch; });
}

void TSoundOutputs::Change(const std::function<void(TSoundOutputChoice &)> &change, std::optional<bool> answered)
{
    bool targetChanged = false;
    {
        std::lock_guard guard(state);
        TSoundOutputChoice next = choice;
        change(next);
        const bool nowListed = listed || answered.has_value();
        const bool nowAnswering = answered.value_or(answering);
        const bool same = next.Chosen() == choice.Chosen() && next.Outputs() == choice.Outputs() && nowListed == listed
                          && nowAnswering == answering;
        if (same)
            return;
        answering = nowAnswering;
        if (next.Target() != choice.Target()) {
            ++generation;
            targetChanged = true;
        }
        choice = next;
        listed = nowListed;
    }
    std::lock_guard guard(handlerLock);
    if (targetChanged) {
        for (const auto &[watch, changed] : watchers)
            changed();
    }
    if (handler)
        handler();
}

// Begins a connection; the context's state callback carries it on.
void TSoundOutputs::Connect()
{
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Voxtide outputs");
    if (!context) {
        Failed("libpulse made no context");
        Retry();
        return;
    }
    pa_context_set_state_callback(context, OnContextState, this);
    // A sink came, went or changed (its description): the list is read again.
    pa_context_set_subscribe_callback(
        context,
        [](pa_context *, pa_subscription_event_type_t type, std::uint32_t, void *self) {
            if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK)
                static_cast<TSoundOutputs *>(self)->ListSinks();
        },
        this);
    if (pa_context_connect(context, server.isEmpty() ? nullptr : server.constData(), PA_CONTEXT_NOAUTOSPAWN, nullptr)
        < 0) {
        Failed("no sound server can be reached");
        Retry();
    }
}

// Says why a libpulse call failed, once for each failure episode: the first failure since
// the server last answered, not every retry a second after it.
void TSoundOutputs::Failed(const char *what)
{
    if (std::exchange(failing, true))
        return;
    qWarning("TSoundOutputs: %s (%s); the outputs are listed again once it answers", what,
             context ? pa_strerror(pa_context_errno(context)) : "no context");
}

void TSoundOutputs::Drop()
{
    if (!context)
        return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
    listing = false;
    listAgain = false;
}

// No server, or it went: nothing is listed, and a new connection is tried a moment later
// from the timer (the context is not dropped inside its own callback).
void TSoundOutputs::Retry()
{
    Change([](TSoundOutputChoice &next) { next.SetOutputs({}); }, false);
    const timeval at = In(RetryUs);
    pa_threaded_mainloop_get_api(loop)->time_restart(retryEvent, &at);
}

void TSoundOutputs::ListSinks()
{
    if (listing) {
        listAgain = true;
        return;
    }
    pa_operation *operation = pa_context_get_sink_info_list(context, OnSink, this);
    if (!operation) {
        Failed("the sound server's outputs cannot be listed");
        return;
    }
    pa_operation_unref(operation);
    listing = true;
    gathering.clear();
}

void TSoundOutputs::OnContextState(pa_context *context, void *self)
{
    auto *outputs = static_cast<TSoundOutputs *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        outputs->failing = false;
        if (pa_operation *operation = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
            pa_operation_unref(operation);
        else
            outputs->Failed("the sound server's changes cannot be followed");
        outputs->ListSinks();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        outputs->Failed("the connection to the sound server failed");
        outputs->Retry();
        break;
    default:
        break;
    }
}

void TSoundOutputs::OnSink(pa_context *context, const pa_sink_info *info, int eol, void *self)
{
    auto *outputs = static_cast<TSoundOutputs *>(self);
    if (!eol && info) {
        TOutput output{QString::fromUtf8(info->name), QString::fromUtf8(info->description)};
        if (output.Description.isEmpty())
            output.Description = output.Name;
        outputs->gathering.append(output);
        return;
    }
    outputs->listing = false;
    if (eol > 0) {
        outputs->Change([outputs](TSoundOutputChoice &next) { next.SetOutputs(outputs->gathering); }, true);
    }
    if (std::exchange(outputs->listAgain, false) && pa_context_get_state(context) == PA_CONTEXT_READY)
        outputs->ListSinks();
}

void TSoundOutputs::OnRetry(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *self)
{
    auto *outputs = static_cast<TSoundOutputs *>(self);
    const timeval parked = In(ParkedUs);
    api->time_restart(event, &parked);
    outputs->Drop();
    outputs->Connect();
}
