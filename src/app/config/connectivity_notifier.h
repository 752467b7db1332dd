#pragma once

#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"

#include <QTimer>

#include <functional>
#include <optional>

namespace norvel {

// Whether the internet is reachable: nothing until the first probe has answered, then true or false.
// A probe looks up a well-known host name with a time limit; the next one starts a fixed interval after
// the previous one ended. Probing runs until the container is disposed.
class ConnectivityNotifier : public Notifier<std::optional<bool>>
{
    Q_OBJECT
public:
    // Starts a look-up and calls done(online) once; a late or second call is ignored.
    using Lookup = std::function<void(QObject *context, std::function<void(bool)> done)>;

    static constexpr int defaultProbeLimitMs = 3000;
    static constexpr int defaultIntervalMs = 30000;

    explicit ConnectivityNotifier(Lookup lookup = hostLookup(), int probeLimitMs = defaultProbeLimitMs,
                                  int intervalMs = defaultIntervalMs);

    // Looks up the deployment's connectivity host (any address family).
    static Lookup hostLookup();

Q_SIGNALS:
    // After every probe, with its answer published.
    void probed();

private:
    void probe();
    void finish(quint64 probeId, bool online);

    Lookup m_lookup;
    int m_probeLimitMs;
    QTimer m_limit;
    QTimer m_next;
    quint64 m_probeId = 0;
    bool m_probing = false;
};

inline const Provider<ConnectivityNotifier> connectivityProvider{
    "connectivityProvider", [](ProviderContainer &) { return std::make_shared<ConnectivityNotifier>(); }};

} // namespace norvel
