#pragma once

// Whether a host can be reached: counted as online when a connection to it can be opened
// within a time limit. Asked asynchronously, so a slow name look-up never holds a window up.

#include <QObject>
#include <QString>

#include <functional>

namespace kestora::platform {

// The host and port a reachability test connects to. The text is a host name ("u.example"),
// optionally with a port ("u.example:8443"), or an address whose host is taken ("https://u.example/x",
// port 443 for https and 80 for http unless it names one). No host: an empty host.
struct ReachabilityTarget {
    QString host;
    quint16 port = 443;
};
ReachabilityTarget reachabilityTarget(const QString &hostOrUrl);

class Reachability {
public:
    using Answer = std::function<void(bool reachable)>;
    virtual ~Reachability() = default;
    // Calls answer once, later, on the calling thread (never from inside the call). An empty
    // text is not reachable, without asking anything.
    virtual void checkHost(const QString &hostOrUrl, Answer answer) = 0;

    // The connection test with a 15-second limit; main thread only.
    static Reachability &system();
};

// The test itself: a TCP connection to the target within timeoutMs.
class ConnectionReachability : public QObject, public Reachability {
    Q_OBJECT

public:
    explicit ConnectionReachability(int timeoutMs = 15000, QObject *parent = nullptr);
    void checkHost(const QString &hostOrUrl, Answer answer) override;

private:
    int m_timeoutMs;
};

} // namespace kestora::platform
