#include "TMqttPublisher.h"

#include <QMetaObject>

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace {

const char OnlinePayload[] = "true";
const char OfflinePayload[] = "false";

// Sessions whose worker has not yet ended, counted so that the library is not cleaned up
// at the process's end under one still closing its connection.
std::atomic<int> openSessions{0};

// mosquitto_lib_init once per process, on the first session's worker.
class TLibrary
{
public:
    TLibrary() { mosquitto_lib_init(); }
    ~TLibrary()
    {
        if (openSessions.load() == 0)
            mosquitto_lib_cleanup();
    }
    TLibrary(const TLibrary &) = delete;
    TLibrary &operator=(const TLibrary &) = delete;
};

void UseLibrary()
{
    static TLibrary library;
}

QString ErrnoText(int error)
{
    return QString::fromStdString(std::system_category().message(error));
}

// What a libmosquitto result means, for a status's detail.
QString ResultText(int result, int error)
{
    switch (result) {
    case MOSQ_ERR_ERRNO:
        return ErrnoText(error);
    case MOSQ_ERR_EAI:
        return QStringLiteral("the host name cannot be resolved");
    case MOSQ_ERR_KEEPALIVE:
        return QStringLiteral("no answer within the keep-alive");
    case MOSQ_ERR_CONN_LOST:
        return QStringLiteral("the connection was lost");
    default:
        return QString::fromUtf8(mosquitto_strerror(result));
    }
}

}  // namespace

// What one Start runs: the worker's loop of attempts, and what it shares with
// libmosquitto's callbacks and the publisher (under `mutex`). Kept alive by the worker, so
// an attempt left to end on its own after Stop still has it.
class TMqttPublisher::TSession
{
public:
    TSession(TMqttPublisher *owner, quint64 number, const TBrokerSettings &settings, const QString &password,
             TRetry retry, std::shared_ptr<IRetryClock> clock)
        : host(settings.Host.toStdString())
        , port(settings.Port)
        , address(QStringLiteral("%1:%2").arg(settings.Host).arg(settings.Port))
        , tls(settings.Tls)
        , caFile(settings.CaFile.toStdString())
        , user(settings.User.toStdString())
        , password(password.toStdString())
        , topic(settings.Topic().toStdString())
        , onlineTopic(settings.OnlineTopic().toStdString())
        , retry(retry)
        , clock(std::move(clock))
        , owner(owner)
        , number(number)
    {
        ++openSessions;
    }
    ~TSession()
    {
        std::fill(password.begin(), password.end(), '\0');
        --openSessions;
    }
    TSession(const TSession &) = delete;
    TSession &operator=(const TSession &) = delete;

    // The worker's whole life.
    void Run();

    // On the owner's thread.
    void Hand(const QByteArray &newState);
    // Cuts the session off from its publisher and asks the worker to end; true when it
    // ended within waitMs.
    bool End(int waitMs);

private:
    mosquitto *NewClient();
    // Runs one attempt's connection until it is lost or the session ends; true when the
    // broker accepted it.
    bool Serve(mosquitto *client);
    void Close(mosquitto *client, bool sayOffline);
    // Until the session ends or `ms` have passed; true when it ends.
    bool Wait(int ms);
    void Publish(mosquitto *client, const std::string &where, const QByteArray &payload, int qos);
    void Report(TStatus status, const QString &detail);  // under `mutex`

    static void OnConnect(mosquitto *client, void *self, int code);
    static void OnDisconnect(mosquitto *client, void *self, int reason);
    static void OnLog(mosquitto *client, void *self, int level, const char *text);

    // Set before the worker starts, then only read.
    const std::string host;
    const int port;
    const QString address;
    const bool tls;
    const std::string caFile;
    const std::string user;
    std::string password;
    const std::string topic;
    const std::string onlineTopic;
    const TRetry retry;
    const std::shared_ptr<IRetryClock> clock;

    std::mutex mutex;
    std::condition_variable changed;
    TMqttPublisher *owner;  // null once cut off
    const quint64 number;
    bool ending = false;
    bool ended = false;
    QByteArray state;
    bool statePending = false;
    // The current attempt, as libmosquitto's callbacks tell it.
    bool connected = false;
    bool justConnected = false;
    bool refused = false;
    bool notAllowed = false;  // refused for the user, the password or the rights
    bool attemptOver = false;
    QString lastError;
    // The last status sent to the owner, so that a repeated one is not sent again.
    TStatus reported = TStatus::Connecting;
    QString reportedDetail;
};

void TMqttPublisher::TSession::Run()
{
    UseLibrary();
    int waitMs = retry.FirstMs;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (ending)
                break;
            connected = justConnected = refused = notAllowed = attemptOver = false;
            lastError.clear();
        }
        bool accepted = false;
        mosquitto *client = NewClient();
        if (client) {
            // Resolves the name (blocking) and starts the TCP connect; the loop thread then
            // finishes it, with the TLS handshake when there is one.
            int result = mosquitto_connect_async(client, host.c_str(), port, KeepAliveS);
            const int error = errno;
            if (result == MOSQ_ERR_SUCCESS)
                result = mosquitto_loop_start(client);
            if (result == MOSQ_ERR_SUCCESS) {
                accepted = Serve(client);
            } else {
                // The TCP connect may finish at once, and the TLS handshake with it in this
                // thread: a handshake that failed has then logged what failed (OnLog), which
                // says more than the result's "A TLS error occurred".
                std::lock_guard lock(mutex);
                const QString why = lastError.isEmpty() ? ResultText(result, error) : lastError;
                Report(TStatus::Unreachable, QStringLiteral("%1: %2").arg(address, why));
            }
            bool sayOffline = false;
            {
                std::lock_guard lock(mutex);
                sayOffline = ending && connected;
            }
            Close(client, sayOffline);
        }
        if (accepted)
            waitMs = retry.FirstMs;
        bool notAllowedNow = false;
        {
            std::lock_guard lock(mutex);
            notAllowedNow = notAllowed;
        }
        if (Wait(notAllowedNow ? retry.RefusedMs : waitMs))
            break;
        waitMs = std::min(waitMs * 2, retry.LongestMs);
    }
    std::lock_guard lock(mutex);
    ended = true;
    changed.notify_all();
}

mosquitto *TMqttPublisher::TSession::NewClient()
{
    // A new client for each attempt, so nothing of a failed one is carried into the next.
    mosquitto *client = mosquitto_new(nullptr, true, this);
    if (!client) {
        std::lock_guard lock(mutex);
        Report(TStatus::Unreachable, QStringLiteral("no MQTT client could be made"));
        return nullptr;
    }
    mosquitto_connect_callback_set(client, OnConnect);
    mosquitto_disconnect_callback_set(client, OnDisconnect);
    mosquitto_log_callback_set(client, OnLog);
    // The connection's first packets (the online flag, then the state) go out at once
    // rather than one after the other's acknowledgement.
    mosquitto_int_option(client, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_will_set(client, onlineTopic.c_str(), int(sizeof OfflinePayload - 1), OfflinePayload, 1, true);
    if (!user.empty())
        mosquitto_username_pw_set(client, user.c_str(), password.c_str());
    if (tls) {
        const int result =
            mosquitto_tls_set(client, caFile.empty() ? nullptr : caFile.c_str(),
                              caFile.empty() ? TBrokerSettings::SystemCaFolder : nullptr, nullptr, nullptr, nullptr);
        if (result != MOSQ_ERR_SUCCESS) {
            mosquitto_destroy(client);
            const QString why = QString::fromUtf8(mosquitto_strerror(result));
            std::lock_guard lock(mutex);
            if (caFile.empty())
                Report(TStatus::Unreachable,
                       QStringLiteral("the system's CA certificates cannot be used: %1").arg(why));
            else
                Report(TStatus::Unreachable,
                       QStringLiteral("the CA file %1 cannot be used: %2").arg(QString::fromStdString(caFile), why));
            return nullptr;
        }
    }
    return client;
}

bool TMqttPublisher::TSession::Serve(mosquitto *client)
{
    // libmosquitto ends an attempt the broker does not answer with the keep-alive; this is
    // the limit should it not.
    const qint64 answerByMs = clock->NowMs() + 2000LL * KeepAliveS;
    bool accepted = false;
    std::unique_lock lock(mutex);
    for (;;) {
        const auto due = [this] { return ending || attemptOver || justConnected || (connected && statePending); };
        if (accepted)
            changed.wait(lock, due);
        else if (!clock->WaitUntil(lock, changed, answerByMs, due)) {
            Report(TStatus::Unreachable, QStringLiteral("%1: no answer").arg(address));
            return false;
        }
        if (ending || attemptOver)
            return accepted;
        QByteArray online;
        if (justConnected) {
            justConnected = false;
            accepted = true;
            online = OnlinePayload;
            statePending = !state.isEmpty();
        }
        QByteArray payload;
        if (statePending) {
            payload = state;
            statePending = false;
        }
        // Never into libmosquitto under `mutex`: its callbacks take it.
        lock.unlock();
        if (!online.isEmpty())
            Publish(client, onlineTopic, online, 1);
        if (!payload.isEmpty())
            Publish(client, topic, payload, 0);
        lock.lock();
    }
}

void TMqttPublisher::TSession::Publish(mosquitto *client, const std::string &where, const QByteArray &payload, int qos)
{
    // A publish that fails because the connection just went is made again after the
    // next connection; the disconnect callback reports the loss.
    mosquitto_publish(client, nullptr, where.c_str(), int(payload.size()), payload.constData(), qos, true);
}

void TMqttPublisher::TSession::Close(mosquitto *client, bool sayOffline)
{
    if (sayOffline)
        Publish(client, onlineTopic, OfflinePayload, 1);
    // The loop thread sends what is queued, then the DISCONNECT, and ends; with an attempt
    // still in its TLS handshake it ends only with the keep-alive, which is why the
    // publisher does not wait for this.
    mosquitto_disconnect(client);
    mosquitto_loop_stop(client, false);
    mosquitto_destroy(client);
}

bool TMqttPublisher::TSession::Wait(int ms)
{
    std::unique_lock lock(mutex);
    return clock->WaitUntil(lock, changed, clock->NowMs() + ms, [this] { return ending; });
}

void TMqttPublisher::TSession::Hand(const QByteArray &newState)
{
    {
        std::lock_guard lock(mutex);
        state = newState;
        statePending = true;
    }
    changed.notify_all();
}

bool TMqttPublisher::TSession::End(int waitMs)
{
    std::unique_lock lock(mutex);
    owner = nullptr;
    ending = true;
    changed.notify_all();
    return changed.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return ended; });
}

void TMqttPublisher::TSession::Report(TStatus status, const QString &detail)
{
    if (!owner || (status == reported && detail == reportedDetail))
        return;
    reported = status;
    reportedDetail = detail;
    // `owner` lives while it is set here: the publisher cuts the session off under the
    // same mutex before it goes. An event still queued for a publisher deleted since is
    // dropped by Qt, and one of an ended session by Deliver.
    TMqttPublisher *publisher = owner;
    const quint64 session = number;
    QMetaObject::invokeMethod(
        publisher, [publisher, session, status, detail] { publisher->Deliver(session, status, detail); },
        Qt::QueuedConnection);
}

void TMqttPublisher::TSession::OnConnect(mosquitto *, void *self, int code)
{
    auto *session = static_cast<TSession *>(self);
    std::lock_guard lock(session->mutex);
    if (code == 0) {
        session->connected = true;
        session->justConnected = true;
        session->Report(TStatus::Connected, session->address);
    } else {
        session->refused = true;
        session->notAllowed = code != 3;
        const QString why = QString::fromUtf8(mosquitto_connack_string(code));
        // "Server unavailable" is the broker's way of saying it cannot serve now.
        session->Report(code == 3 ? TStatus::Unreachable : TStatus::Refused,
                        QStringLiteral("%1: %2").arg(session->address, why));
    }
    session->changed.notify_all();
}

void TMqttPublisher::TSession::OnDisconnect(mosquitto *client, void *self, int reason)
{
    auto *session = static_cast<TSession *>(self);
    // Called from the callback, this ends libmosquitto's loop instead of letting it
    // reconnect by itself: the worker makes the next attempt.
    if (reason != 0)
        mosquitto_disconnect(client);
    std::lock_guard lock(session->mutex);
    const bool wasConnected = std::exchange(session->connected, false);
    if (reason == 0)
        return;  // our own disconnect
    session->attemptOver = true;
    if (wasConnected) {
        session->Report(TStatus::Unreachable,
                        QStringLiteral("%1: connection lost: %2").arg(session->address, ResultText(reason, 0)));
    } else if (!session->refused) {
        const QString why = session->lastError.isEmpty() ? ResultText(reason, 0) : session->lastError;
        session->Report(TStatus::Unreachable, QStringLiteral("%1: %2").arg(session->address, why));
    }
    session->changed.notify_all();
}

void TMqttPublisher::TSession::OnLog(mosquitto *, void *self, int level, const char *text)
{
    if (level != MOSQ_LOG_ERR)
        return;
    // A TLS handshake that fails (a certificate that is not trusted, a name that does not
    // match) is logged, and libmosquitto's loop then ends with no callback; so an error
    // before the broker's answer ends the attempt. Only the first line is kept: it says
    // what failed, the ones after it where.
    auto *session = static_cast<TSession *>(self);
    std::lock_guard lock(session->mutex);
    if (session->connected || session->attemptOver)
        return;
    session->lastError = QString::fromUtf8(text);
    session->attemptOver = true;
    session->Report(TStatus::Unreachable, QStringLiteral("%1: %2").arg(session->address, session->lastError));
    session->changed.notify_all();
}

TMqttPublisher::TMqttPublisher(QObject *parent)
    : TMqttPublisher(TRetry(), parent)
{}

TMqttPublisher::TMqttPublisher(TRetry retry, QObject *parent)
    : TMqttPublisher(retry, IRetryClock::Steady(), parent)
{}

TMqttPublisher::TMqttPublisher(TRetry retry, std::shared_ptr<IRetryClock> clock, QObject *parent)
    : QObject(parent)
    , retry(retry)
    , clock(std::move(clock))
{}

TMqttPublisher::~TMqttPublisher()
{
    EndSession();
}

void TMqttPublisher::Start(const TBrokerSettings &settings, const QString &password)
{
    EndSession();
    if (!settings.Enabled) {
        SetStatus(TStatus::Off, QString());
        return;
    }
    if (settings.Host.trimmed().isEmpty()) {
        SetStatus(TStatus::Unreachable, QStringLiteral("no broker host is set"));
        return;
    }
    if (settings.Port <= 0 || settings.Port > 65535) {
        SetStatus(TStatus::Unreachable, QStringLiteral("the port %1 is out of range").arg(settings.Port));
        return;
    }
    TBrokerSettings trimmed = settings;
    trimmed.Host = settings.Host.trimmed();
    session = std::make_shared<TSession>(this, ++sessions, trimmed, password, retry, clock);
    if (!latest.isEmpty())
        session->Hand(latest);
    SetStatus(TStatus::Connecting, QStringLiteral("%1:%2").arg(trimmed.Host).arg(trimmed.Port));
    worker = std::thread([running = session] { running->Run(); });
}

void TMqttPublisher::Publish(const QByteArray &state)
{
    latest = state;
    if (session)
        session->Hand(state);
}

void TMqttPublisher::Stop()
{
    EndSession();
    SetStatus(TStatus::Off, QString());
}

void TMqttPublisher::EndSession()
{
    if (!session)
        return;
    if (session->End(StopWaitMs))
        worker.join();
    else
        worker.detach();  // the worker keeps the session until its attempt ends
    session.reset();
}

void TMqttPublisher::SetStatus(TStatus newStatus, const QString &detail)
{
    if (newStatus == status && newStatus == TStatus::Off)
        return;
    status = newStatus;
    emit StatusChanged(status, detail);
}

void TMqttPublisher::Deliver(quint64 sessionNumber, TStatus newStatus, const QString &detail)
{
    if (!session || sessionNumber != sessions)
        return;
    status = newStatus;
    emit StatusChanged(status, detail);
}
