/*
 * Probes whether the internet is reachable, in a loop, and publishes each answer. Every probe
 * takes a new id, runs the lookup and starts a single-shot time limit. The lookup's answer or the
 * limit's timeout, whichever comes first, calls finish, which publishes the answer, emits probed
 * and arms the timer for the next probe. The id and the probing flag turn the later of the two
 * into a no-op.
 */
#include "config/connectivity_notifier.h"

#include "core/utils/deployment.h"

#include <QHostInfo>
#include <QPointer>

namespace norvel {

ConnectivityNotifier::ConnectivityNotifier(Lookup lookup, int probeLimitMs, int intervalMs)
    : Notifier<std::optional<bool>>(std::nullopt), m_lookup(std::move(lookup)), m_probeLimitMs(probeLimitMs)
{
    m_limit.setSingleShot(true);
    m_next.setSingleShot(true);
    m_next.setInterval(intervalMs);
    // When the limit runs out, the current probe counts as offline.
    connect(&m_limit, &QTimer::timeout, this, [this] { finish(m_probeId, false); });
    connect(&m_next, &QTimer::timeout, this, &ConnectivityNotifier::probe);
    probe();
}

ConnectivityNotifier::Lookup ConnectivityNotifier::hostLookup()
{
    return [](QObject *context, std::function<void(bool)> done) {
        const QString host = Deployment::get().connectivityHost;
        // An abandoned look-up answers into a context that is gone, which drops the answer.
        auto *receiver = new QObject(context);
        QHostInfo::lookupHost(host, receiver, [receiver, done](const QHostInfo &info) {
            const QList<QHostAddress> addresses = info.addresses();
            // Online only when the lookup has no error and returns at least one address, and the
            // first address is not null.
            done(info.error() == QHostInfo::NoError && !addresses.isEmpty() && !addresses.first().isNull());
            receiver->deleteLater();
        });
    };
}

void ConnectivityNotifier::probe()
{
    // The new id makes finish ignore any late answer from an earlier probe.
    const quint64 id = ++m_probeId;
    m_probing = true;
    m_limit.start(m_probeLimitMs);
    QPointer<ConnectivityNotifier> self(this);
    m_lookup(this, [self, id](bool online) {
        if (self)
            self->finish(id, online);
    });
}

void ConnectivityNotifier::finish(quint64 probeId, bool online)
{
    if (!m_probing || probeId != m_probeId)
        return;
    m_probing = false;
    m_limit.stop();
    setState(online);
    Q_EMIT probed();
    m_next.start();
}

} // namespace norvel
