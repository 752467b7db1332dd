#pragma once

#include <QString>

namespace norvel {

// The generative-AI client. The root view copies the consent decision and the signed-in state into it;
// every cloud operation checks both before anything is sent. The key notifier sets useProxy and
// calls configure.
class AiService
{
public:
    bool hasConsent = false;
    bool isSignedIn = false;
    // True: every operation goes through the cloud function.
    bool useProxy = false;

    // Replaces the key of the direct path; leaves useProxy alone.
    void configure(const QString &apiKey);
    const QString &apiKey() const { return m_apiKey; }
    bool isConfigured() const { return useProxy || !m_apiKey.isEmpty(); }

private:
    QString m_apiKey;
};

} // namespace norvel
