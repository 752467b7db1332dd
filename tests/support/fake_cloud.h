#pragma once

#include "fake_http_server.h"
#include "services/doc_timestamp.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace norvel::test {

// The cloud on 127.0.0.1 for tests, one server speaking the REST wire formats of
//   the document store   {baseUrl}/projects/{project}/databases/(default)/documents...
//                        (get, list with pageToken, runQuery, batchGet, commit with update masks, transforms and
//                        preconditions, beginTransaction/rollback, and the older PATCH/DELETE of one document)
//   the file storage     {baseUrl}/storage/b/{bucket}/o?name=...
// with the security rules users meet: the uid behind the bearer ID token must match a users/{uid}/...
// path and any user_id/userId field it writes; public collections are readable signed out.
// Query rules follow the service: a document without an orderBy field is left out; values of
// different types order by type (null < bool < number < timestamp < string < bytes < reference < geo
// point < array < map) and range filters match only values of the filter's type.
//
//   FakeCloud cloud;
//   cloud.pointDeploymentHere();                  // every base address of Deployment at this server
//   auth.setSession(user, cloud.idTokenFor(uid), ...);
//   cloud.addFault({.match = "commit", .status = 503});
//
// Later fakes (identity, sign-in) add routes to server() or handle prefixes through addHandler().
class FakeCloud
{
public:
    explicit FakeCloud(QString projectId = QStringLiteral("norvelo-app"),
                       QString bucket = QStringLiteral("norvelo-app.appspot.com"));

    QString baseUrl() const { return m_server.baseUrl(); }
    FakeHttpServer &server() { return m_server; }
    QString projectId() const { return m_project; }
    QString bucket() const { return m_bucket; }

    // Points the document store, file storage, identity and token addresses of Deployment here
    // (identity at {baseUrl}/identity, token refresh at {baseUrl}/securetoken, storage at {baseUrl}/storage).
    void pointDeploymentHere() const;

    // --- accounts ---
    // A bearer token this fake takes as the given user ("test-id-token." + uid is always taken as uid).
    QString idTokenFor(const QString &uid);
    void acceptToken(const QString &token, const QString &uid) { m_tokens.insert(token, uid); }
    void revokeToken(const QString &token) { m_tokens.remove(token); }
    // The uid a request's bearer token stands for; empty when there is none; nullopt for an unknown token.
    std::optional<QString> uidOf(const HttpRequest &req) const;

    // --- documents (typed fields, as the service keeps them) ---
    struct StoredDocument
    {
        QJsonObject fields;
        DocTimestamp createTime;
        DocTimestamp updateTime;
    };
    QMap<QString, StoredDocument> documents; // "users/u1/notes/n1"
    void putPlain(const QString &path, const QVariantMap &fields);
    QVariantMap plain(const QString &path) const;
    bool has(const QString &path) const { return documents.contains(path); }
    // The ids of the documents directly in a collection.
    QStringList idsIn(const QString &collectionPath) const;

    // First segments readable by anyone, and top-level collections a signed-in user may write to.
    QStringList publicReadCollections{QStringLiteral("admin_notices"), QStringLiteral("config")};
    QStringList userWritableCollections{QStringLiteral("feedback_responses"), QStringLiteral("feedback_reports")};

    QStringList lastUpdateMask; // of the last merge written
    // The most one request to the store may carry, and how a larger one is refused ("%1" in the message
    // stands for the request's size). The service takes 10 MiB; the store emulator's gRPC layer 4 MiB.
    struct RequestLimit
    {
        qint64 bytes = 0;
        int status = 0;
        QString name;
        QString message;
    };
    static RequestLimit serviceRequestLimit();
    static RequestLimit emulatorRequestLimit();
    RequestLimit requestLimit = serviceRequestLimit();
    // A commit writing one of these document paths is refused with this status ("INVALID_ARGUMENT").
    QMap<QString, QString> failWrites;
    // The next n commits of transactions answer ABORTED.
    int abortTransactionCommits = 0;
    // Runs before each commit is applied (a test changes a document behind a transaction's back).
    std::function<void()> beforeCommit;
    // A write to a document that an open transaction has read waits this long, then answers ABORTED.
    int transactionLockWaitMs = 2000;

    // --- files ---
    struct StoredFile
    {
        QByteArray data;
        QString contentType;
    };
    QMap<QString, StoredFile> files; // "user-logs/u1/2026-03-09.log"

    // --- faults ---
    struct Fault
    {
        QString match; // part of "METHOD /target" (query included) a request must contain ("" for any)
        int skip = 0; // matching requests let through first (skip = n - 1 fails the n-th)
        int times = 1; // how many requests fail after that (-1: all)
        int status = 0; // answer this status with the service's error body
        int delayMs = 0; // or answer late
        bool hang = false; // or never
    };
    void addFault(Fault fault) { m_faults.append(fault); }
    void clearFaults() { m_faults.clear(); }
    // Every request answered with this status (0: normally); every answer delayed by delayMs.
    int failStatus = 0;
    int delayMs = 0;
    void setRefusing(bool refusing) { m_server.setRefusing(refusing); }

    // --- request log ---
    struct Call
    {
        QByteArray method;
        QString
            kind; // "get", "list", "runQuery", "batchGet", "commit", "beginTransaction", "rollback", "patch", "delete", "upload", or the handler's
        QString path; // document, collection or file path
        QString uid; // empty when signed out
        int status = 0;
    };
    QList<Call> calls;
    QStringList kinds() const;

    // Extra handlers for path prefixes (checked before the built-in formats); they log their own calls.
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    void addHandler(const QString &pathPrefix, Handler handler) { m_handlers.append({pathPrefix, std::move(handler)}); }

    // The service's error body.
    static HttpResponse error(int status, const QString &name, const QString &message);

    // Why the store refuses to keep this document (its message for INVALID_ARGUMENT): over 1,048,576 bytes as
    // the store counts them, a string or bytes value over 1,048,487 bytes, names of the form __x__ or empty, an
    // array directly in an array, values nested deeper than 20 maps and arrays. Nullopt when it keeps it.
    static std::optional<QString> refusal(const QString &path, const QJsonObject &fields);
    // The fields as the store gives them back: timestamps to the microsecond, lone surrogates as '?'.
    static QJsonObject storedFields(const QJsonObject &fields);

private:
    HttpResponse handle(const HttpRequest &req);
    HttpResponse documentsRequest(const HttpRequest &req, const QString &rest, const QString &uid);
    HttpResponse storageRequest(const HttpRequest &req, const QString &uid);
    HttpResponse commit(const QJsonObject &body, const QString &uid);
    HttpResponse runQuery(const QString &parent, const QJsonObject &body, const QString &uid);
    HttpResponse list(const QString &collection, const HttpRequest &req, const QString &uid);
    HttpResponse batchGet(const QJsonObject &body, const QString &uid);
    bool lockedByTransaction(const QStringList &paths, const QString &writer) const;
    HttpResponse lockTimeout() const;
    bool canRead(const QString &uid, const QString &path) const;
    bool canWrite(const QString &uid, const QString &path, const QJsonObject &fields) const;
    QJsonObject documentJson(const QString &path, const StoredDocument &doc) const;
    DocTimestamp nextTime();
    void log(const HttpRequest &req, const QString &kind, const QString &path, const QString &uid, int status);

    FakeHttpServer m_server;
    QString m_project;
    QString m_bucket;
    QString m_root;
    QHash<QString, QString> m_tokens;
    QList<Fault> m_faults;
    QList<QPair<QString, Handler>> m_handlers;
    // transaction id -> the update time each read document had (a missing document as zero)
    QHash<QString, QHash<QString, DocTimestamp>> m_transactions;
    int m_transactionCount = 0;
    DocTimestamp m_lastTime;
};

} // namespace norvel::test
