#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace norvel {

// The options that name the deployment's cloud project.
struct BackendOptions
{
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;

    // The built-in options of this deployment.
    static BackendOptions fromDeployment();
};

class BackendException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The default app of the cloud backend: its options, the document store's settings and app attestation.
// The REST clients of the document store and file storage take the project from here.
class CloudBackend
{
public:
    [[nodiscard]] QCoro::Task<void> initializeApp(BackendOptions options);
    bool isInitialized() const { return m_initialized; }
    const BackendOptions &options() const { return m_options; }

    struct DocumentStoreSettings
    {
        bool persistenceEnabled = true;
        bool unlimitedCache = true;
    };
    // Settings may change only before the store's first use.
    void setDocumentStoreSettings(DocumentStoreSettings settings);
    const DocumentStoreSettings &documentStoreSettings() const { return m_storeSettings; }
    void markDocumentStoreUsed() { m_storeUsed = true; }

    // Attestation with the platform's default providers; this platform has none to activate.
    [[nodiscard]] QCoro::Task<void> activateAppAttestation();

private:
    bool m_initialized = false;
    bool m_storeUsed = false;
    BackendOptions m_options;
    DocumentStoreSettings m_storeSettings;
};

} // namespace norvel
