#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Fetches the advertisement feed. The window talks to this interface so tests can hand
// it a fake.
class IFeedDownloader
{
public:
    virtual ~IFeedDownloader();
    // The accepted feed lines (see TAdFeed::Accept), or nullopt on any failure.
    virtual std::optional<QStringList> Download(const QString &url) = 0;
};

// One synchronous HTTPS GET, run in a local event loop on the calling thread (the
// window fetches the feed on a thread of its own, so that it never waits for the
// network). A request to stop that thread (QThread::requestInterruption) ends the
// download within 50 ms with nullopt. Only https addresses and https redirects are followed,
// certificates are checked against the system store (plus the PEM file named by the
// environment variable VOXTIDE_CA_FILE, if any), the body is given up as soon as it
// grows past TAdFeed::MaxBodyBytes, and the whole exchange (the host name's look-up
// included) is bounded by `timeLimitMs`, so a server that trickles bytes cannot hold
// start-up. A host name that does not resolve ends the attempt before TLS is set up.
class TFeedDownloader : public IFeedDownloader
{
public:
    explicit TFeedDownloader(int timeLimitMs = 10000);

    std::optional<QStringList> Download(const QString &url) override;

private:
    int FTimeLimitMs;
};
