#pragma once

#include <QString>
#include <QUrl>

namespace norvel {

// Values fixed at build time for one deployment. Each can be overridden by the environment variable
// named beside it, so tests point every service at 127.0.0.1.
struct Deployment
{
    // Cloud backend options
    QString firebaseApiKey; // NORVEL_FIREBASE_API_KEY
    QString firebaseAppId; // NORVEL_FIREBASE_APP_ID
    QString firebaseSenderId; // NORVEL_FIREBASE_SENDER_ID
    QString firebaseProjectId; // NORVEL_FIREBASE_PROJECT_ID
    QString firebaseStorageBucket; // NORVEL_FIREBASE_STORAGE_BUCKET
    QString functionsRegion; // NORVEL_FUNCTIONS_REGION

    // API base addresses
    QString geminiBaseUrl; // NORVEL_GEMINI_BASE_URL      (…/v1beta/models/… is appended)
    QString functionsBaseUrl; // NORVEL_FUNCTIONS_BASE_URL   (…/geminiProxy is appended)
    QString firestoreBaseUrl; // NORVEL_FIRESTORE_BASE_URL   (…/projects/{id}/databases/(default)/documents)
    QString authBaseUrl; // NORVEL_AUTH_BASE_URL        (identity REST API)
    QString secureTokenBaseUrl; // NORVEL_SECURE_TOKEN_BASE_URL (ID token refresh)
    QString storageBaseUrl; // NORVEL_STORAGE_BASE_URL     (cloud file storage)
    QString googleOAuthClientId; // NORVEL_GOOGLE_OAUTH_CLIENT_ID     (installed-app client)
    QString googleOAuthClientSecret; // NORVEL_GOOGLE_OAUTH_CLIENT_SECRET (issued with desktop clients; may be empty)
    QString googleAuthUrl; // NORVEL_GOOGLE_AUTH_URL      (consent page)
    QString googleTokenUrl; // NORVEL_GOOGLE_TOKEN_URL     (code exchange)
    QString appleReturnPageUrl; // NORVEL_APPLE_RETURN_PAGE_URL (hosted return page; empty: no Apple sign-in)

    // Downloads and probes
    QString whisperModelUrl; // NORVEL_WHISPER_MODEL_URL
    QString connectivityHost; // NORVEL_CONNECTIVITY_HOST

    // Web pages and contact
    QString storePageUrl; // NORVEL_STORE_PAGE_URL
    QString siteUrl; // NORVEL_SITE_URL
    QString privacyUrl; // NORVEL_PRIVACY_URL
    QString termsUrl; // NORVEL_TERMS_URL
    QString accountDeletionUrl; // NORVEL_ACCOUNT_DELETION_URL
    QString supportEmail; // NORVEL_SUPPORT_EMAIL
    QString aiKeySiteUrl; // NORVEL_AI_KEY_SITE_URL     (where a user gets an own AI key)
    QString aiKeyPrefix; // NORVEL_AI_KEY_PREFIX       (how the provider's keys begin; the key field's hint)

    static const Deployment &get();
    // Re-reads the environment (tests change it between cases).
    static void reload();

    // Anything that carries a key or token goes over https; plain http only to this machine.
    static bool safeForSecrets(const QUrl &url);
};

} // namespace norvel
