#include "core/utils/network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace norvel {

QNetworkAccessManager &network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(qApp);
        // Requests carry keys and tokens in headers, and Qt resends every header on a redirect: only the
        // same scheme, host and port may answer with one. A request that needs more sets its own policy.
        manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return *manager;
}

} // namespace norvel
