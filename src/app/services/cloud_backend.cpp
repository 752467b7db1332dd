/*
 * Holds the default app's options and the document store's settings. initializeApp checks and
 * records the options once, and a later call must name the same project and app. Store settings
 * are taken only after initialisation and before markDocumentStoreUsed.
 */
#include "services/cloud_backend.h"

#include "core/utils/deployment.h"

namespace norvel {

BackendOptions BackendOptions::fromDeployment()
{
    const Deployment &d = Deployment::get();
    return BackendOptions{d.firebaseApiKey, d.firebaseAppId, d.firebaseSenderId, d.firebaseProjectId,
                          d.firebaseStorageBucket};
}

QCoro::Task<void> CloudBackend::initializeApp(BackendOptions options)
{
    // messagingSenderId and storageBucket may be empty; only these three are required.
    if (options.apiKey.isEmpty() || options.appId.isEmpty() || options.projectId.isEmpty())
        throw BackendException("invalid backend options: apiKey, appId and projectId are required");
    // A repeat call with the same projectId and appId returns without change, even if its apiKey
    // or bucket differ, and the first options stay.
    if (m_initialized) {
        if (options.projectId != m_options.projectId || options.appId != m_options.appId)
            throw BackendException("duplicate-app: the default app already exists with other options");
        co_return;
    }
    m_options = std::move(options);
    m_initialized = true;
}

void CloudBackend::setDocumentStoreSettings(DocumentStoreSettings settings)
{
    if (!m_initialized)
        throw BackendException("no-app: the default app has not been initialised");
    if (m_storeUsed)
        throw BackendException(
            "failed-precondition: the document store is already in use; settings can no longer change");
    m_storeSettings = settings;
}

QCoro::Task<void> CloudBackend::activateAppAttestation()
{
    if (!m_initialized)
        throw BackendException("no-app: the default app has not been initialised");
    co_return;
}

} // namespace norvel
