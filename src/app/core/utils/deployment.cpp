#include "core/utils/deployment.h"

#include <QHostAddress>
#include <QMutex>

namespace norvel {

namespace {

QString env(const char *name, const QString &fallback)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromUtf8(v);
}

Deployment build()
{
    Deployment d;
    d.firebaseApiKey = env("NORVEL_FIREBASE_API_KEY", QStringLiteral("AIzaSyNorveloDeploymentKeyPlaceholder00"));
    d.firebaseAppId = env("NORVEL_FIREBASE_APP_ID", QStringLiteral("1:000000000000:macos:0000000000000000"));
    d.firebaseSenderId = env("NORVEL_FIREBASE_SENDER_ID", QStringLiteral("000000000000"));
    d.firebaseProjectId = env("NORVEL_FIREBASE_PROJECT_ID", QStringLiteral("norvelo-app"));
    d.firebaseStorageBucket
        = env("NORVEL_FIREBASE_STORAGE_BUCKET", d.firebaseProjectId + QStringLiteral(".appspot.com"));
    d.functionsRegion = env("NORVEL_FUNCTIONS_REGION", QStringLiteral("asia-northeast1"));

    d.geminiBaseUrl = env("NORVEL_GEMINI_BASE_URL", QStringLiteral("https://generativelanguage.googleapis.com"));
    d.functionsBaseUrl
        = env("NORVEL_FUNCTIONS_BASE_URL",
              QStringLiteral("https://%1-%2.cloudfunctions.net").arg(d.functionsRegion, d.firebaseProjectId));
    d.firestoreBaseUrl = env("NORVEL_FIRESTORE_BASE_URL", QStringLiteral("https://firestore.googleapis.com/v1"));
    d.authBaseUrl = env("NORVEL_AUTH_BASE_URL", QStringLiteral("https://identitytoolkit.googleapis.com/v1"));
    d.secureTokenBaseUrl = env("NORVEL_SECURE_TOKEN_BASE_URL", QStringLiteral("https://securetoken.googleapis.com/v1"));
    d.storageBaseUrl = env("NORVEL_STORAGE_BASE_URL", QStringLiteral("https://firebasestorage.googleapis.com/v0"));
    d.googleOAuthClientId = env("NORVEL_GOOGLE_OAUTH_CLIENT_ID", QString());
    d.googleOAuthClientSecret = env("NORVEL_GOOGLE_OAUTH_CLIENT_SECRET", QString());
    d.googleAuthUrl = env("NORVEL_GOOGLE_AUTH_URL", QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
    d.googleTokenUrl = env("NORVEL_GOOGLE_TOKEN_URL", QStringLiteral("https://oauth2.googleapis.com/token"));
    d.appleReturnPageUrl = env("NORVEL_APPLE_RETURN_PAGE_URL", QString());

    d.whisperModelUrl = env("NORVEL_WHISPER_MODEL_URL",
                            QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-base.bin"));
    d.connectivityHost = env("NORVEL_CONNECTIVITY_HOST", QStringLiteral("google.com"));

    d.storePageUrl = env("NORVEL_STORE_PAGE_URL", QStringLiteral("https://norvelo.app/download"));
    d.siteUrl = env("NORVEL_SITE_URL", QStringLiteral("https://norvelo.app"));
    d.privacyUrl = env("NORVEL_PRIVACY_URL", QStringLiteral("https://norvelo.app/privacy"));
    d.termsUrl = env("NORVEL_TERMS_URL", QStringLiteral("https://norvelo.app/terms"));
    d.accountDeletionUrl = env("NORVEL_ACCOUNT_DELETION_URL", QStringLiteral("https://norvelo.app/delete-account"));
    d.supportEmail = env("NORVEL_SUPPORT_EMAIL", QStringLiteral("support@norvelo.app"));
    d.aiKeySiteUrl = env("NORVEL_AI_KEY_SITE_URL", QStringLiteral("https://aistudio.google.com/apikey"));
    d.aiKeyPrefix = env("NORVEL_AI_KEY_PREFIX", QStringLiteral("AIza"));
    return d;
}

QMutex g_mutex;
Deployment *g_current = nullptr;

} // namespace

const Deployment &Deployment::get()
{
    QMutexLocker lock(&g_mutex);
    if (!g_current)
        g_current = new Deployment(build());
    return *g_current;
}

void Deployment::reload()
{
    QMutexLocker lock(&g_mutex);
    // The old value is leaked on purpose: callers may still hold references to it.
    g_current = new Deployment(build());
}

bool Deployment::safeForSecrets(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress addr;
    return addr.setAddress(host) && addr.isLoopback();
}

} // namespace norvel
