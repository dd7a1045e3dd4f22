#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <thread>

#include "broker/IRetryClock.h"
#include "broker/TBrokerSettings.h"

// Publishes the run's state, a ready-made JSON document, to an MQTT broker (libmosquitto):
// retained on TBrokerSettings::Topic(), so that a display that subscribes at any time gets
// the current state at once. Only the latest state is kept; it is published when handed
// over while connected, and again right after each connection is made, so a broker
// restarted without persistence has it back within moments. The state goes at QoS 0: each
// one replaces the last and the next follows within a second, where QoS 1 would have
// libmosquitto keep states the broker has not acknowledged and send them again, stale,
// after a reconnect. On OnlineTopic() the publisher says "true" on each connection and
// "false" before it disconnects, and leaves "false" as its will for the broker to publish
// when the connection is lost (retained, QoS 1: rare and small, and meant to arrive).
//
// Owns a worker thread for each Start and, while a connection attempt runs, libmosquitto's
// loop thread (mosquitto_loop_start). The worker makes every attempt: the name look-up
// (which blocks) and the TCP connect in mosquitto_connect_async, the loop thread the TLS
// handshake and the traffic; the worker hands the states to libmosquitto. After a failed
// attempt or a lost connection the worker waits TRetry::FirstMs, then twice as long after
// each further failure up to TRetry::LongestMs, and tries again; a connection that was made
// starts the waits from the first again. Every wait reads the clock given at construction
// (IRetryClock, the machine's by default), so a test moves time on instead of sleeping. libmosquitto's own reconnecting is not used, since
// it does not retry a first connect that failed and ends its loop without a word when a
// TLS handshake fails. An attempt the broker does not answer ends with the MQTT keep-alive
// (KeepAliveS).
//
// Every function is called on the owner's thread (the window's) and none of them waits on
// the network: Publish hands the state to the worker; Start starts the worker; Stop and the
// destructor ask it to publish "false" and disconnect, and wait at most StopWaitMs for that,
// after which an attempt still hanging (a TLS handshake the server never answers, a
// connect to a host that drops packets) is left to end on its own, with the worker, cut
// off from the publisher. After they return no status is delivered and nothing of the
// publisher is touched. StatusChanged is emitted on the owner's thread (queued from the
// worker and libmosquitto's thread); the password never appears in a status or a log.
class TMqttPublisher : public QObject
{
    Q_OBJECT

public:
    enum class TStatus
    {
        Off,          // not started, stopped, or not enabled
        Connecting,   // the first attempt is under way
        Connected,    // the broker accepted the connection
        Unreachable,  // no connection could be made, or it was lost; trying again
        Refused,      // the broker answered and refused (user, password, rights); trying again
    };
    Q_ENUM(TStatus)

    // The waits between connection attempts.
    struct TRetry
    {
        int FirstMs = 1000;
        int LongestMs = 10000;
        // After the broker refused the user or the password: a campus broker may lock out
        // a machine that keeps trying, so the next try waits this long.
        int RefusedMs = 60000;
    };

    static constexpr int StopWaitMs = 250;
    static constexpr int KeepAliveS = 10;

    explicit TMqttPublisher(QObject *parent = nullptr);
    explicit TMqttPublisher(TRetry retry, QObject *parent = nullptr);
    // clock: what the worker waits by; a test passes one that it moves on itself.
    TMqttPublisher(TRetry retry, std::shared_ptr<IRetryClock> clock, QObject *parent = nullptr);
    ~TMqttPublisher() override;

    // Connects to the broker of `settings` and keeps connected until Stop, publishing the
    // latest state (also one handed over before Start) on its topic. Ends a connection
    // made by an earlier Start first. Settings that are not enabled only stop. Returns at
    // once.
    void Start(const TBrokerSettings &settings, const QString &password);
    // The run's state, published as soon as it can be. Never waits.
    void Publish(const QByteArray &state);
    // Disconnects (status Off). Waits at most StopWaitMs.
    void Stop();

    TStatus Status() const { return status; }

signals:
    // detail: the broker's address, or why it cannot be reached or refused, in English,
    // for the status line and the log.
    void StatusChanged(TMqttPublisher::TStatus status, const QString &detail);

private:
    class TSession;

    void EndSession();
    void SetStatus(TStatus newStatus, const QString &detail);
    void Deliver(quint64 sessionNumber, TStatus newStatus, const QString &detail);

    TRetry retry;
    const std::shared_ptr<IRetryClock> clock;
    TStatus status = TStatus::Off;
    QByteArray latest;
    quint64 sessions = 0;  // numbers each Start, so that a report of an ended one is dropped
    std::shared_ptr<TSession> session;
    std::thread worker;
};
