/*
 * Finds or starts local emulators for the document store and identity service, then offers tests
 * blocking HTTP helpers against them. get() builds one shared instance on first use from
 * emulators.json in NORVEL_EMULATORS_DIR or the build directory. If those emulators are not marked
 * absent but no longer answer, it starts its own in a temp directory, and g_own's destructor stops
 * them at exit. A state marked "absent" makes get() return null and absentReason() give the
 * reason. Project names and user emails carry the pid, a random suffix and a counter so concurrent
 * runs do not collide; unexpected statuses end the program with qFatal.
 */
#include "cloud_emulators.h"

#include "core/utils/deployment.h"
#include "services/cloud_auth.h"
#include "services/document_value_codec.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <limits>

namespace norvel::test {

namespace {

const QString kScript = QStringLiteral(NORVEL_SOURCE_DIR "/tests/support/cloud_emulators.py");

QString g_absent;

// pid 4242 with random 0x1a2b gives "4242-1a2b"; the random part is below 0x10000, so at most four
// hex digits.
QString uniqueSuffix()
{
    return QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
        + QString::number(QRandomGenerator::global()->bounded(0x10000), 16);
}

// A missing file gives an empty object, and so does unreadable JSON, since fromJson then yields a
// null document.
QJsonObject readState(const QString &dir)
{
    QFile f(dir + QStringLiteral("/emulators.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Emulators this program started for itself; stopped when it exits (and by the script's watcher if
// it dies first).
struct OwnEmulators
{
    QString dir;
    // Runs at program exit; an empty dir means no emulators of our own were started, so there is
    // nothing to stop.
    ~OwnEmulators()
    {
        if (dir.isEmpty())
            return;
        QProcess::execute(QStringLiteral("python3"), {kScript, QStringLiteral("stop"), dir});
        QDir(dir).removeRecursively();
    }
};
OwnEmulators g_own;

QJsonObject startOwn()
{
    g_own.dir = QDir::tempPath() + QStringLiteral("/norvel-emulators-") + uniqueSuffix();
    QProcess p;
    // Forwarded channels put the script's output straight into the test log.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("python3"),
            {kScript, QStringLiteral("start"), g_own.dir, QString::number(QCoreApplication::applicationPid())});
    // The script gets up to 240 s; a timeout or non-zero exit aborts the whole program.
    if (!p.waitForFinished(240000) || p.exitCode() != 0)
        qFatal("the cloud emulators did not start (logs in %s)", qPrintable(g_own.dir));
    return readState(g_own.dir);
}

} // namespace

CloudEmulators::CloudEmulators(QString store, QString identity)
    : m_store(std::move(store)), m_identity(std::move(identity))
{ }

CloudEmulators *CloudEmulators::get()
{
    // The lambda runs only once, on the first call; later calls return the same pointer, or null
    // when the emulators are absent.
    static CloudEmulators *instance = []() -> CloudEmulators * {
        QString dir = qEnvironmentVariable("NORVEL_EMULATORS_DIR");
        if (dir.isEmpty())
            dir = QStringLiteral(NORVEL_BINARY_DIR "/cloud-emulators");
        QJsonObject state = readState(dir);
        const auto live = [](const QJsonObject &s) {
            const QString store = s.value(QStringLiteral("store")).toString();
            // Live means the store address is set and a GET on its root answers 200; a throwaway
            // instance with no identity address is enough for that.
            return !store.isEmpty() && CloudEmulators(store, {}).send("GET", store + QLatin1Char('/')).status == 200;
        };
        // Attached to a test run's emulators unless they are gone (the run ended); else our own.
        if (!state.contains(QStringLiteral("absent")) && !live(state))
            state = startOwn();
        if (state.contains(QStringLiteral("absent"))) {
            g_absent = QStringLiteral("skipped, ") + state.value(QStringLiteral("absent")).toString();
            return nullptr;
        }
        // Our own freshly started emulators must answer; otherwise the program stops here.
        if (!live(state))
            qFatal("the cloud emulators stopped answering");
        return new CloudEmulators(state.value(QStringLiteral("store")).toString(),
                                  state.value(QStringLiteral("identity")).toString());
    }();
    return instance;
}

QString CloudEmulators::absentReason()
{
    return g_absent;
}

QString CloudEmulators::newProject()
{
    // Each call gives a new project, e.g. "demo-4242-1a2b-1" and then "demo-4242-1a2b-2", so tests
    // do not see each other's documents.
    return QStringLiteral("demo-%1-%2").arg(uniqueSuffix()).arg(++m_projects);
}

void CloudEmulators::pointDeploymentAt(const QString &project) const
{
    qputenv("NORVEL_FIREBASE_PROJECT_ID", project.toUtf8());
    qputenv("NORVEL_FIRESTORE_BASE_URL", (m_store + QStringLiteral("/v1")).toUtf8());
    qputenv("NORVEL_AUTH_BASE_URL", (m_identity + QStringLiteral("/identitytoolkit.googleapis.com/v1")).toUtf8());
    qputenv("NORVEL_SECURE_TOKEN_BASE_URL", (m_identity + QStringLiteral("/securetoken.googleapis.com/v1")).toUtf8());
    // The environment is read only on reload, so the new addresses apply only after this call.
    Deployment::reload();
}

QString CloudEmulators::documentUrl(const QString &project, const QString &path) const
{
    QString url
        = m_store + QStringLiteral("/v1/projects/") + project + QStringLiteral("/databases/(default)/documents");
    if (!path.isEmpty())
        url += QLatin1Char('/') + path;
    return url;
}

CloudEmulators::Reply CloudEmulators::send(const QByteArray &method, const QString &url, const QJsonObject &body,
                                           const QString &bearer) const
{
    // Blocks the caller in a nested event loop until the reply finishes. With no HTTP answer the
    // status reads as 0, and a non-JSON body leaves json empty.
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setTransferTimeout(30000);
    if (!bearer.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    req.setRawHeader("X-Goog-Api-Key", "test-api-key"); // the identity services want one; the store ignores it
    QByteArray payload;
    if (!body.isEmpty()) {
        payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }
    QNetworkReply *reply = nam.sendCustomRequest(req, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply can finish before the connection is made, and waiting for a signal already emitted
    // would never return.
    if (!reply->isFinished())
        loop.exec();
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.json = QJsonDocument::fromJson(out.body).object();
    reply->deleteLater();
    return out;
}

CloudEmulators::User CloudEmulators::signUp(const QString &name, const QString &password)
{
    User u;
    u.email = QStringLiteral("%1-%2-%3@norvel.test").arg(name.toLower(), uniqueSuffix()).arg(++m_users);
    u.password = password;
    const Reply r = send("POST", m_identity + QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp"),
                         {{"email", u.email}, {"password", password}, {"returnSecureToken", true}});
    if (r.status != 200)
        qFatal("identity emulator refused a sign-up: %s", r.body.constData());
    u.uid = r.json.value(QStringLiteral("localId")).toString();
    u.idToken = r.json.value(QStringLiteral("idToken")).toString();
    u.refreshToken = r.json.value(QStringLiteral("refreshToken")).toString();
    return u;
}

void CloudEmulators::setDisabled(const QString &uid, bool disabled) const
{
    const Reply r = send("POST", m_identity + QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:update"),
                         {{"localId", uid}, {"disableUser", disabled}}, QStringLiteral("owner"));
    if (r.status != 200)
        qFatal("identity emulator refused to change an account: %s", r.body.constData());
}

QString CloudEmulators::tokenFor(const QString &uid)
{
    const auto part = [](const QJsonObject &o) {
        // Each part is compact JSON in base64url without '=' padding.
        return QJsonDocument(o)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString issuer = QStringLiteral("https://securetoken.google.com/demo-norvel");
    const QJsonObject claims{{"iss", issuer},
                             {"aud", "demo-norvel"},
                             {"auth_time", now},
                             {"iat", now},
                             {"exp", now + 24 * 3600},
                             {"sub", uid},
                             {"user_id", uid},
                             {"firebase", QJsonObject{{"identities", QJsonObject{}}, {"sign_in_provider", "custom"}}}};
    // An unsigned token: an "alg none" header, the claims valid 24 h from now with the uid in both
    // sub and user_id, and an empty signature after the final dot.
    return QString::fromLatin1(part({{"alg", "none"}, {"typ", "JWT"}}) + '.' + part(claims) + '.');
}

void CloudEmulators::signInAs(CloudAuth &auth, const QString &uid)
{
    // Sets the session directly with a locally built token and the largest expiry, without any
    // sign-in request.
    auth.setSession(CloudUser{uid, {}, {}, {}}, tokenFor(uid), {}, std::numeric_limits<qint64>::max());
}

void CloudEmulators::putPlain(const QString &project, const QString &path, const QVariantMap &fields) const
{
    const Reply r = send("PATCH", documentUrl(project, path), {{"fields", DocumentValueCodec::encodeFields(fields)}},
                         QStringLiteral("owner"));
    if (r.status != 200)
        qFatal("store emulator refused a write to %s: %s", qPrintable(path), r.body.constData());
}

std::optional<QVariantMap> CloudEmulators::plain(const QString &project, const QString &path) const
{
    const Reply r = send("GET", documentUrl(project, path), {}, QStringLiteral("owner"));
    // A missing document is a normal answer; any other status besides 200 aborts.
    if (r.status == 404)
        return std::nullopt;
    if (r.status != 200)
        qFatal("store emulator refused a read of %s: %s", qPrintable(path), r.body.constData());
    return DocumentValueCodec::decodeFields(r.json.value(QStringLiteral("fields")).toObject());
}

} // namespace norvel::test

namespace norvel::test {

QStringList CloudEmulators::idsIn(const QString &project, const QString &collection) const
{
    // Reads a single page of at most 1000 documents. A failed request leaves no "documents" array
    // and so gives an empty list rather than an error.
    const Reply r
        = send("GET", documentUrl(project, collection) + QStringLiteral("?pageSize=1000"), {}, QStringLiteral("owner"));
    QStringList ids;
    for (const QJsonValue &doc : r.json.value(QStringLiteral("documents")).toArray())
        ids.append(doc.toObject().value(QStringLiteral("name")).toString().section(QLatin1Char('/'), -1));
    return ids;
}

} // namespace norvel::test
