/*
 * A REST client for the document store. Paths are checked and percent-encoded, and every request
 * goes through call/callWith. callWith attaches the ID token or the app key, retries once on 401,
 * and maps failures to DocumentStoreException. Reads decode documents with fromJson; writes are
 * encoded by writeJson and sent as commits. batchWrite packs writes into commits by count, size
 * and distinct path, and batchWriteOnce splits a refused commit. runTransaction begins a
 * transaction, runs the body, commits and retries on "aborted". m_life is checked after each
 * await, and m_requestCap is shared state that only shrinks.
 */
#include "services/document_store.h"

#include "core/utils/deployment.h"
#include "core/utils/json_text.h"
#include "core/utils/log.h"
#include "services/cloud_auth.h"
#include "services/cloud_backend.h"
#include "services/document_transaction.h"
#include "services/field_path.h"
#include "services/rest_call.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace norvel {

namespace {

// Every request gets this 30-second timeout; none of them is cancellable from outside.
constexpr int kTimeoutMs = 30000;

// Percent-encodes everything outside the unreserved characters, so a "/" or space inside a segment
// cannot alter the URL's structure.
QString enc(const QString &s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

// Checks a slash-separated path; documents have an even number of segments, collections an odd one.
QStringList checkedSegments(const QString &path, bool document)
{
    // "users//u1" splits into an empty middle segment and is refused. "users/u1" has two segments,
    // so it is a document; "users" has one, so it is a collection.
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &s : segments) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
            throw DocumentStoreException(QStringLiteral("invalid-argument"), QStringLiteral("malformed path"));
    }
    if ((segments.size() % 2 == 0) != document)
        throw DocumentStoreException(QStringLiteral("invalid-argument"),
                                     document ? QStringLiteral("not a document path")
                                              : QStringLiteral("not a collection path"));
    return segments;
}

// Each segment gets a leading slash: {"users", "u 1"} becomes "/users/u%201", ready to append to
// rootUrl.
QString encodedPath(const QStringList &segments)
{
    QString out;
    for (const QString &s : segments)
        out += QLatin1Char('/') + enc(s);
    return out;
}

// Removes server timestamps (noting their paths) and, for a merge, empty maps.
QVariantMap stripped(const QVariantMap &fields, bool dropEmptyMaps, const QStringList &prefix, QStringList &transforms)
{
    // For {"a": {"t": server timestamp}}, t's path goes into transforms and "a" is left empty. A
    // merge then drops "a", while a set keeps it as an empty map and so clears it.
    QVariantMap out;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QStringList path = prefix + QStringList{it.key()};
        if (DocumentValueCodec::isServerTimestamp(it.value())) {
            transforms.append(FieldPath::join(path));
            continue;
        }
        if (it.value().metaType().id() == QMetaType::QVariantMap) {
            const QVariantMap inner = stripped(it.value().toMap(), dropEmptyMaps, path, transforms);
            if (inner.isEmpty() && dropEmptyMaps)
                continue;
            out.insert(it.key(), inner);
            continue;
        }
        out.insert(it.key(), it.value());
    }
    return out;
}

// Builds the merge mask from leaf paths only, so a merge replaces just those fields. Server
// timestamps are skipped because updateTransforms sets them.
void collectLeaves(const QVariantMap &fields, const QStringList &prefix, QStringList &out)
{
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QStringList path = prefix + QStringList{it.key()};
        if (DocumentValueCodec::isServerTimestamp(it.value()))
            continue;
        if (it.value().metaType().id() == QMetaType::QVariantMap)
            collectLeaves(it.value().toMap(), path, out); // an empty map adds nothing
        else
            out.append(FieldPath::join(path));
    }
}

// Either condition, both or neither may be present; an empty result is never sent, because
// writeJson skips an empty precondition.
QJsonObject preconditionJson(const Precondition &p)
{
    QJsonObject out;
    if (p.exists)
        out.insert(QStringLiteral("exists"), *p.exists);
    if (p.updateTime)
        out.insert(QStringLiteral("updateTime"), p.updateTime->toString());
    return out;
}

// An absent or unparsable time reads as seconds 0 and nanos 0 instead of failing the reply.
DocTimestamp timeOf(const QJsonValue &v)
{
    return DocTimestamp::parse(v.toString()).value_or(DocTimestamp{});
}

// An answer over its cap: a listing asks again for a smaller page.
class ReplyTooLargeException : public DocumentStoreException
{
public:
    explicit ReplyTooLargeException(const QString &message)
        : DocumentStoreException(QStringLiteral("resource-exhausted"), message)
    { }
};

// Only what lies under users/ needs an account; elsewhere (feedback given signed out) the rules decide.
bool needsAccount(const QList<DocumentWrite> &writes)
{
    // True if even one write lies under users/, which makes the whole commit require a signed-in
    // user.
    return std::any_of(writes.begin(), writes.end(),
                       [](const DocumentWrite &w) { return w.path.startsWith(QLatin1String("users/")); });
}

// A request the service turned away for its size as a whole, not for what one of its writes holds: the
// store emulator's gRPC cap ("gRPC message exceeds maximum size 4194304: …", RESOURCE_EXHAUSTED), the
// service's request cap ("Request payload size exceeds the limit: …", INVALID_ARGUMENT), a commit over its
// byte limit ("Transaction too big") or the front end's 413. A quota's RESOURCE_EXHAUSTED is none of these.
bool refusedForSize(const WriteOutcome &o)
{
    // A case-insensitive substring test on the error text, since the status code alone does not
    // tell a size refusal from a quota.
    static const QStringList phrases{QStringLiteral("exceeds maximum size"), QStringLiteral("payload size exceeds"),
                                     QStringLiteral("transaction too big"), QStringLiteral("entity too large"),
                                     QStringLiteral("http 413")};
    return std::any_of(phrases.begin(), phrases.end(),
                       [&o](const QString &p) { return o.message.contains(p, Qt::CaseInsensitive); });
}

// Every unexpected reply shape surfaces as code "internal".
[[noreturn]] void malformed(const char *what)
{
    throw DocumentStoreException(QStringLiteral("internal"),
                                 QStringLiteral("malformed reply from the document store: ") + QLatin1String(what));
}

QJsonObject objectOf(const QJsonDocument &reply)
{
    if (!reply.isObject())
        malformed("not a JSON object");
    return reply.object();
}

// A stored document as the service sends it: an object with its resource name.
QJsonObject documentOf(const QJsonValue &v)
{
    // The name is needed because fromJson derives the document's path from it.
    if (!v.isObject() || !v.toObject().value(QStringLiteral("name")).isString())
        malformed("a document without a name");
    return v.toObject();
}

// A list field that is absent or an array.
QJsonArray arrayField(const QJsonObject &o, const QString &key)
{
    // An empty collection's listing omits "documents", which reads as an empty array here.
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        malformed("a list field that is not a list");
    return v.toArray();
}

} // namespace

// what() carries "[document_store/code] message", while code() keeps the bare code for callers
// that branch on it.
DocumentStoreException::DocumentStoreException(const QString &code, const QString &message)
    : std::runtime_error((QStringLiteral("[document_store/") + code + QStringLiteral("] ") + message).toStdString()),
      m_code(code)
{ }

DocumentWrite DocumentWrite::set(QString path, QVariantMap fields, Precondition pre)
{
    return DocumentWrite{Kind::Set, std::move(path), std::move(fields), pre};
}

DocumentWrite DocumentWrite::merge(QString path, QVariantMap fields, Precondition pre)
{
    return DocumentWrite{Kind::Merge, std::move(path), std::move(fields), pre};
}

DocumentWrite DocumentWrite::remove(QString path, Precondition pre)
{
    return DocumentWrite{Kind::Delete, std::move(path), {}, pre};
}

DocumentStore::DocumentStore(CloudAuth &auth, CloudBackend &backend) : m_auth(auth), m_backend(backend)
{ }

// Unlike checkedSegments, this also rejects a "/" inside a segment, because the segments arrive
// separately and must not add levels: {"en"} gives "en", and {"a/b"} throws.
QString DocumentStore::documentPath(const QStringList &segments)
{
    for (const QString &s : segments) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..") || s.contains(QLatin1Char('/')))
            throw DocumentStoreException(QStringLiteral("invalid-argument"),
                                         QStringLiteral("a path segment is empty or holds \"/\""));
    }
    return segments.join(QLatin1Char('/'));
}

// 20 characters, each drawn from 62 letters and digits with the system generator.
QString DocumentStore::newDocumentId()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 20; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
    return id;
}

QStringList DocumentStore::mergeMask(const QVariantMap &fields)
{
    QStringList out;
    collectLeaves(fields, {}, out);
    return out;
}

void DocumentStore::throwClosed()
{
    throw DocumentStoreException(QStringLiteral("cancelled"), QStringLiteral("the document store was closed"));
}

// The project comes from the backend's options and falls back to the deployment's when the backend
// was not initialised. It is percent-encoded here because it sits in a URL.
QString DocumentStore::rootUrl() const
{
    QString project = m_backend.options().projectId;
    if (project.isEmpty())
        project = Deployment::get().firebaseProjectId;
    return Deployment::get().firestoreBaseUrl + QStringLiteral("/projects/") + enc(project)
        + QStringLiteral("/databases/(default)/documents");
}

// Not percent-encoded, since the resource name travels inside a JSON body rather than in the URL.
QString DocumentStore::resourceName(const QString &path) const
{
    QString project = m_backend.options().projectId;
    if (project.isEmpty())
        project = Deployment::get().firebaseProjectId;
    return QStringLiteral("projects/") + project + QStringLiteral("/databases/(default)/documents/") + path;
}

// "projects/p/databases/(default)/documents/users/u1" gives the path "users/u1"; a name without
// the marker is kept whole.
Document DocumentStore::fromJson(const QJsonObject &doc) const
{
    Document out;
    const QString name = doc.value(QStringLiteral("name")).toString();
    const QString marker = QStringLiteral("/documents/");
    const qsizetype at = name.indexOf(marker);
    out.path = at >= 0 ? name.mid(at + marker.size()) : name;
    out.fields = DocumentValueCodec::decodeFields(doc.value(QStringLiteral("fields")).toObject());
    out.createTime = timeOf(doc.value(QStringLiteral("createTime")));
    out.updateTime = timeOf(doc.value(QStringLiteral("updateTime")));
    return out;
}

// A null body becomes an empty payload, as used for GET.
QCoro::Task<QJsonDocument> DocumentStore::call(QByteArray verb, QString url, QJsonDocument body, bool needsUser,
                                               bool notFoundIsEmpty, qint64 maxReplyBytes, qint64 *replyBytes,
                                               WriteCheck check)
{
    const QByteArray payload = body.isNull() ? QByteArray() : JsonText::compact(body);
    co_return co_await callWith(verb, url, payload, needsUser, notFoundIsEmpty, maxReplyBytes, replyBytes,
                                std::move(check));
}

QCoro::Task<QJsonDocument> DocumentStore::callWith(QByteArray verb, QString url, QByteArray payload, bool needsUser,
                                                   bool notFoundIsEmpty, qint64 maxReplyBytes, qint64 *replyBytes,
                                                   WriteCheck check)
{
    // From here on, setDocumentStoreSettings refuses changes.
    m_backend.markDocumentStoreUsed();
    // Sampled once: later attempts use the same choice even if the account changes during the
    // call.
    const bool signedIn = m_auth.currentUser().has_value();
    if (needsUser && !signedIn)
        throw DocumentStoreException(QStringLiteral("unauthenticated"), QStringLiteral("no signed-in user"));
    const QUrl target(url, QUrl::StrictMode);
    // Each await below can outlive the store; the watch turns a close into a "cancelled" exception
    // instead of touching freed state.
    const LifeToken::Watch alive = m_life.watch();
    // Attempt 0 uses the cached token; attempt 1 happens only after a 401 and forces a refresh
    // through idToken(true).
    for (int attempt = 0;; ++attempt) {
        QNetworkRequest req(target);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (signedIn) {
            if (!Deployment::safeForSecrets(target))
                throw DocumentStoreException(
                    QStringLiteral("failed-precondition"),
                    QStringLiteral("refusing to send credentials over an insecure connection"));
            QString token;
            try {
                token = co_await m_auth.idToken(attempt > 0);
            } catch (const AuthException &e) {
                throw DocumentStoreException(QStringLiteral("unauthenticated"), QString::fromUtf8(e.what()));
            }
            if (!alive)
                throwClosed();
            req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        } else if (!Deployment::get().firebaseApiKey.isEmpty() && Deployment::safeForSecrets(target)) {
            // Signed out: public collections are read with the app's key (in the header, never the address).
            req.setRawHeader("X-Goog-Api-Key", Deployment::get().firebaseApiKey.toUtf8());
        }
        // Last, with nothing awaited between it and the send: the account may have changed while the token
        // was fetched or the previous attempt ran.
        if (check)
            check();
        const CancelToken never;
        const RestReply reply = co_await RestCall::send(req, verb, payload, never, kTimeoutMs, maxReplyBytes);
        if (!alive)
            throwClosed();
        // A distinct type so that list can catch it and ask for a smaller page.
        if (reply.tooLarge)
            throw ReplyTooLargeException(RestCall::transportErrorText(reply));
        // An empty or non-JSON success body is refused as malformed.
        if (reply.status >= 200 && reply.status < 300) {
            QJsonParseError parseError;
            const QJsonDocument doc = JsonText::parse(reply.body, &parseError);
            if (parseError.error != QJsonParseError::NoError || doc.isNull())
                malformed("not JSON");
            if (replyBytes)
                *replyBytes = reply.body.size();
            co_return doc;
        }
        // Only GETs pass notFoundIsEmpty, so a missing document or collection reads as a null
        // document.
        if (reply.status == 404 && notFoundIsEmpty)
            co_return QJsonDocument();
        // An ID token that the service no longer accepts: once more with a fresh one.
        if (reply.status == 401 && signedIn && attempt == 0)
            continue;
        // Checked after the status paths: a reply that failed in transport but carries a status is
        // handled above.
        if (reply.transportFailed())
            throw DocumentStoreException(QStringLiteral("unavailable"), RestCall::transportErrorText(reply));
        QJsonObject err = JsonText::parse(reply.body).object().value(QStringLiteral("error")).toObject();
        if (err.isEmpty()) // runQuery answers errors inside an array
            err = JsonText::parse(reply.body).array().at(0).toObject().value(QStringLiteral("error")).toObject();
        // "PERMISSION_DENIED" becomes "permission-denied". With no status, a 503 gives
        // "unavailable" and a 418 gives "unknown" with the message "HTTP 418".
        QString code
            = err.value(QStringLiteral("status")).toString().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        if (code.isEmpty())
            code = reply.status >= 500 ? QStringLiteral("unavailable") : QStringLiteral("unknown");
        QString message = err.value(QStringLiteral("message")).toString();
        if (message.isEmpty())
            message = QStringLiteral("HTTP ") + QString::number(reply.status);
        throw DocumentStoreException(code, message);
    }
}

QCoro::Task<std::optional<Document>> DocumentStore::get(QString path)
{
    const QString noTransaction;
    co_return co_await getIn(path, noTransaction);
}

// An empty transaction id means a plain GET.
QCoro::Task<std::optional<Document>> DocumentStore::getIn(QString path, QString transaction)
{
    const QStringList segments = checkedSegments(path, true);
    if (!transaction.isEmpty()) {
        // A read inside a transaction goes through batchGet: the store leaves a GET with a transaction unanswered.
        const QJsonDocument body(QJsonObject{{QStringLiteral("documents"), QJsonArray{resourceName(path)}},
                                             {QStringLiteral("transaction"), transaction}});
        const QByteArray verb("POST");
        // batchGet answers an array with one entry for the one name; an entry without "found"
        // reads as missing. The token is still sent when someone is signed in.
        const QJsonDocument reply = co_await call(verb, rootUrl() + QStringLiteral(":batchGet"), body, false);
        const QJsonObject found = reply.array().at(0).toObject().value(QStringLiteral("found")).toObject();
        if (found.isEmpty())
            co_return std::nullopt;
        co_return fromJson(found);
    }
    // A 404 comes back as a null document, which means the document does not exist.
    const QString url = rootUrl() + encodedPath(segments);
    const QByteArray verb("GET");
    const QJsonDocument none;
    const QJsonDocument reply = co_await call(verb, url, none, false, true);
    if (reply.isNull())
        co_return std::nullopt;
    co_return fromJson(documentOf(objectOf(reply)));
}

QCoro::Task<DocumentPage> DocumentStore::listPage(QString collectionPath, int pageSize, QString pageToken,
                                                  QString orderBy)
{
    co_return co_await listPageIn(collectionPath, pageSize, pageToken, orderBy, nullptr);
}

// The reply is capped at m_pageReplyCap, so a page of long documents fails as too large and list
// can shrink the page.
QCoro::Task<DocumentPage> DocumentStore::listPageIn(QString collectionPath, int pageSize, QString pageToken,
                                                    QString orderBy, qint64 *replyBytes)
{
    QString url = rootUrl() + encodedPath(checkedSegments(collectionPath, false)) + QStringLiteral("?pageSize=")
        + QString::number(pageSize);
    if (!pageToken.isEmpty())
        url += QStringLiteral("&pageToken=") + enc(pageToken);
    if (!orderBy.isEmpty())
        url += QStringLiteral("&orderBy=") + enc(orderBy);
    const QByteArray verb("GET");
    const QJsonDocument none;
    const QJsonDocument reply = co_await call(verb, url, none, false, true, m_pageReplyCap, replyBytes);
    DocumentPage page;
    if (reply.isNull()) // a collection under a missing parent
        co_return page;
    const QJsonObject body = objectOf(reply);
    for (const QJsonValue &d : arrayField(body, QStringLiteral("documents")))
        page.documents.append(fromJson(documentOf(d)));
    const QJsonValue token = body.value(QStringLiteral("nextPageToken"));
    // An absent token becomes the empty string, which ends the listing.
    if (!token.isUndefined() && !token.isString())
        malformed("a page token that is not text");
    page.nextPageToken = token.toString();
    co_return page;
}

QCoro::Task<QList<Document>> DocumentStore::list(QString collectionPath, int pageSize)
{
    QList<Document> out;
    QSet<QString> seenTokens;
    QString token;
    qint64 total = 0;
    // A page size of 0 or less becomes 1.
    int size = std::max(1, pageSize);
    for (int pages = 1;; ++pages) {
        qint64 bytes = 0;
        const QString orderBy;
        DocumentPage page;
        bool tooLarge = false;
        try {
            page = co_await listPageIn(collectionPath, size, token, orderBy, &bytes);
        } catch (const ReplyTooLargeException &) {
            // At size 1, a single document is over the cap and no smaller page exists.
            if (size == 1)
                throw;
            tooLarge = true;
        }
        if (tooLarge) {
            // Long documents: the same page again, half as long; the rest of the listing keeps that length,
            // so a library of long notes pays for the oversized answer once.
            size /= 2;
            logLine(QStringLiteral("[Firestore] a page of %1 is over the answer cap; asking for %2 documents a page")
                        .arg(collectionPath.section(QLatin1Char('/'), -1))
                        .arg(size));
            // The retried page is not counted toward maxListPages.
            --pages;
            continue;
        }
        out += page.documents;
        total += bytes;
        token = page.nextPageToken;
        if (token.isEmpty())
            break;
        // A token seen before would list the same pages again, for ever.
        if (seenTokens.contains(token))
            malformed("a page token repeated");
        seenTokens.insert(token);
        // Stops a listing that exceeds maxListPages pages or maxListBytes of reply text; the
        // message gives the byte limit in MiB.
        if (pages >= maxListPages || total > maxListBytes)
            throw DocumentStoreException(QStringLiteral("resource-exhausted"),
                                         QStringLiteral("the listing goes on past %1 pages or %2 MiB")
                                             .arg(maxListPages)
                                             .arg(maxListBytes / (1024 * 1024)));
    }
    co_return out;
}

QCoro::Task<QList<Document>> DocumentStore::runQuery(QString parentPath, StructuredQuery query)
{
    // An empty parent queries from the root; otherwise the parent must be a document path and is
    // percent-encoded like any other.
    const QString parent = parentPath.isEmpty() ? QString() : encodedPath(checkedSegments(parentPath, true));
    const QString url = rootUrl() + parent + QStringLiteral(":runQuery");
    const QJsonDocument body(QJsonObject{{QStringLiteral("structuredQuery"), query.toJson()}});
    const QByteArray verb("POST");
    // Capped at maxPageReplyBytes; an oversized answer is not split up here and reaches the caller
    // as "resource-exhausted".
    const QJsonDocument reply = co_await call(verb, url, body, false, false, maxPageReplyBytes);
    if (!reply.isArray())
        malformed("not a JSON array");
    QList<Document> out;
    for (const QJsonValue &item : reply.array()) {
        if (!item.isObject())
            malformed("a query result that is not an object");
        // Results without a document only report progress (read time, skipped results).
        const QJsonValue doc = item.toObject().value(QStringLiteral("document"));
        if (!doc.isUndefined())
            out.append(fromJson(documentOf(doc)));
    }
    co_return out;
}

// With mustNotExist, an id that is already taken fails the commit instead of overwriting the
// document. documentPath throws for a given id that is empty or holds "/".
QCoro::Task<QString> DocumentStore::create(QString collectionPath, QVariantMap fields, QString documentId)
{
    checkedSegments(collectionPath, false);
    const QString id = documentId.isEmpty() ? newDocumentId() : documentId;
    const QString path = collectionPath + QLatin1Char('/') + documentPath({id});
    const QList<DocumentWrite> writes{DocumentWrite::set(path, fields, Precondition::mustNotExist())};
    co_await commit(writes);
    co_return id;
}

QCoro::Task<void> DocumentStore::set(QString path, QVariantMap fields, Precondition pre)
{
    const QList<DocumentWrite> writes{DocumentWrite::set(path, fields, pre)};
    co_await commit(writes);
}

QCoro::Task<void> DocumentStore::merge(QString path, QVariantMap fields, Precondition pre)
{
    const QList<DocumentWrite> writes{DocumentWrite::merge(path, fields, pre)};
    co_await commit(writes);
}

QCoro::Task<void> DocumentStore::remove(QString path, Precondition pre)
{
    const QList<DocumentWrite> writes{DocumentWrite::remove(path, pre)};
    co_await commit(writes);
}

QCoro::Task<CommitResult> DocumentStore::commit(QList<DocumentWrite> writes)
{
    const QString noTransaction;
    co_return co_await commitIn(writes, noTransaction);
}

// Refuses any path that is not a document path. A set or merge becomes an "update" with its
// stripped fields; a merge also gets a mask built from the original fields, and each server
// timestamp becomes a REQUEST_TIME transform.
QJsonObject DocumentStore::writeJson(const DocumentWrite &w) const
{
    checkedSegments(w.path, true);
    QJsonObject write;
    if (w.kind == DocumentWrite::Kind::Delete) {
        write.insert(QStringLiteral("delete"), resourceName(w.path));
    } else {
        QStringList transforms;
        const bool merge = w.kind == DocumentWrite::Kind::Merge;
        const QVariantMap fields = stripped(w.fields, merge, {}, transforms);
        QJsonObject update{{QStringLiteral("name"), resourceName(w.path)}};
        update.insert(QStringLiteral("fields"), DocumentValueCodec::encodeFields(fields));
        write.insert(QStringLiteral("update"), update);
        if (merge)
            write.insert(QStringLiteral("updateMask"),
                         QJsonObject{{QStringLiteral("fieldPaths"), QJsonArray::fromStringList(mergeMask(w.fields))}});
        if (!transforms.isEmpty()) {
            QJsonArray list;
            for (const QString &path : transforms)
                list.append(QJsonObject{{QStringLiteral("fieldPath"), path},
                                        {QStringLiteral("setToServerValue"), QStringLiteral("REQUEST_TIME")}});
            write.insert(QStringLiteral("updateTransforms"), list);
        }
    }
    if (!w.precondition.isEmpty())
        write.insert(QStringLiteral("currentDocument"), preconditionJson(w.precondition));
    return write;
}

QCoro::Task<CommitResult> DocumentStore::commitIn(QList<DocumentWrite> writes, QString transaction, WriteCheck check)
{
    QJsonArray out;
    for (const DocumentWrite &w : writes)
        out.append(writeJson(w));
    QJsonObject body{{QStringLiteral("writes"), out}};
    if (!transaction.isEmpty())
        body.insert(QStringLiteral("transaction"), transaction);
    // Any transaction needs an account, since beginTransaction itself runs with needsUser set.
    const bool needsUser = !transaction.isEmpty() || needsAccount(writes);
    const QByteArray verb("POST");
    const QString url = rootUrl() + QStringLiteral(":commit");
    const QJsonDocument payload(body);
    const QJsonDocument reply
        = co_await call(verb, url, payload, needsUser, false, maxDocumentReplyBytes, nullptr, std::move(check));
    const QJsonObject answer = objectOf(reply);
    CommitResult result;
    result.commitTime = timeOf(answer.value(QStringLiteral("commitTime")));
    // updateTimes follow the order of the writes.
    for (const QJsonValue &r : arrayField(answer, QStringLiteral("writeResults")))
        result.updateTimes.append(timeOf(r.toObject().value(QStringLiteral("updateTime"))));
    co_return result;
}

// The result has one outcome per input write, in input order. The loop runs once past the last
// write to flush the final chunk; `last ||` short-circuits, so writes[i] is never read at that
// index.
QCoro::Task<QList<WriteOutcome>> DocumentStore::batchWrite(QList<DocumentWrite> writes, WriteCheck check)
{
    const LifeToken::Watch alive = m_life.watch();
    QList<WriteOutcome> out(writes.size());
    // "{"writes":[" and "]}" around the writes, and a comma between two.
    constexpr qint64 envelope = 13;
    QList<qsizetype> chunk;
    QList<QByteArray> encoded;
    QSet<QString> paths;
    qint64 bytes = envelope;
    for (qsizetype i = 0; i <= writes.size(); ++i) {
        QByteArray text;
        if (i < writes.size()) {
            try {
                text = JsonText::compact(QJsonDocument(writeJson(writes[i])));
            } catch (const DocumentStoreException &e) {
                // A write that cannot be encoded, for example because of a bad path, gets its own
                // failure and joins no commit.
                out[i] = WriteOutcome{e.code(), QString::fromUtf8(e.what()), {}};
                continue;
            }
        }
        const bool last = i == writes.size();
        // A new commit starts when the count reaches maxBatchWrites, when the path is already in
        // the chunk, or when the text would push the size past m_requestCap. So each commit names
        // a path at most once. A single write over the cap is still sent alone.
        const bool full = last || chunk.size() == maxBatchWrites || paths.contains(writes[i].path)
            || bytes + (chunk.isEmpty() ? 0 : 1) + text.size() > m_requestCap;
        if (full && !chunk.isEmpty()) {
            QList<DocumentWrite> part;
            for (const qsizetype at : chunk)
                part.append(writes[at]);
            // The texts already encoded are passed along so that the commit's size matches the
            // count above.
            const QList<WriteOutcome> answered = co_await batchWriteOnce(part, encoded, check);
            if (!alive)
                throwClosed();
            // Writes that got an outcome from encoding are not in the chunk and keep it.
            for (qsizetype k = 0; k < chunk.size(); ++k)
                out[chunk[k]] = answered[k];
            chunk.clear();
            encoded.clear();
            paths.clear();
            bytes = envelope;
        }
        if (last)
            break;
        bytes += (chunk.isEmpty() ? 0 : 1) + text.size();
        chunk.append(i);
        encoded.append(text);
        paths.insert(writes[i].path);
    }
    co_return out;
}

// The service's batchWrite, which would answer per write, takes only admin credentials; a signed-in user
// commits, all or nothing. A refusal that belongs to one write fails the whole commit and writes nothing, so
// the halves are sent again until the refused write stands alone and every other one has landed. A commit
// refused for its size is halved the same way, and the commits after it are packed below half that size.
QCoro::Task<QList<WriteOutcome>> DocumentStore::batchWriteOnce(QList<DocumentWrite> writes, QList<QByteArray> encoded,
                                                               WriteCheck check)
{
    // Codes taken to come from a single write's content or state, which makes splitting worth a
    // try.
    static const QStringList oneWriteRefusals{QStringLiteral("failed-precondition"), QStringLiteral("already-exists"),
                                              QStringLiteral("not-found"), QStringLiteral("invalid-argument"),
                                              QStringLiteral("aborted")};
    const LifeToken::Watch alive = m_life.watch();
    QList<WriteOutcome> out(writes.size());
    WriteOutcome failed;
    // The same envelope that the 13 bytes in batchWrite count.
    const QByteArray payload = "{\"writes\":[" + encoded.join(',') + "]}";
    try {
        const QByteArray verb("POST");
        const QString url = rootUrl() + QStringLiteral(":commit");
        // A refusal of check is no DocumentStoreException: it passes the catch below and ends the batch.
        const QJsonDocument reply
            = co_await callWith(verb, url, payload, needsAccount(writes), false, maxDocumentReplyBytes, nullptr, check);
        const QJsonArray results = arrayField(objectOf(reply), QStringLiteral("writeResults"));
        if (results.size() != writes.size())
            malformed("not one result per write");
        for (qsizetype i = 0; i < writes.size(); ++i)
            out[i].updateTime = timeOf(results[i].toObject().value(QStringLiteral("updateTime")));
        co_return out;
    } catch (const DocumentStoreException &e) {
        failed = WriteOutcome{e.code(), QString::fromUtf8(e.what()), {}};
    }
    if (!alive)
        throwClosed();
    // A size refusal or a single-write refusal of a commit with more than one write is split in
    // two; a single write keeps its refusal.
    const bool tooLarge = refusedForSize(failed);
    if (writes.size() > 1 && (tooLarge || oneWriteRefusals.contains(failed.code))) {
        if (tooLarge)
            m_requestCap = std::min(m_requestCap, qint64(payload.size()) / 2);
        // Five writes split into 2 and 3, and the halves are sent one after the other, so the
        // first half lands before the second is tried.
        const qsizetype half = writes.size() / 2;
        QList<WriteOutcome> first = co_await batchWriteOnce(writes.mid(0, half), encoded.mid(0, half), check);
        const QList<WriteOutcome> second = co_await batchWriteOnce(writes.mid(half), encoded.mid(half), check);
        first += second;
        co_return first;
    }
    // Refused as a whole, or its answer unreadable: no write is known to have landed.
    out.fill(failed);
    co_return out;
}

// Each attempt begins a new transaction. The body reads through tx with that id and queues its
// writes, and tx.writes() is then committed with the id. With maxAttempts 3, the body runs at most
// three times.
QCoro::Task<void> DocumentStore::runTransaction(TransactionBody body, int maxAttempts, WriteCheck check)
{
    const LifeToken::Watch alive = m_life.watch();
    for (int attempt = 1;; ++attempt) {
        const QByteArray verb("POST");
        const QString beginUrl = rootUrl() + QStringLiteral(":beginTransaction");
        const QJsonDocument empty{QJsonObject()};
        const QJsonDocument begun = co_await call(verb, beginUrl, empty, true);
        const QString id = objectOf(begun).value(QStringLiteral("transaction")).toString();
        if (id.isEmpty())
            malformed("a transaction without an id");
        DocumentTransaction tx(*this, id);
        std::exception_ptr failure;
        bool aborted = false;
        try {
            co_await body(tx);
            if (!alive)
                throwClosed();
            co_await commitIn(tx.writes(), id, check);
            co_return;
        } catch (const DocumentStoreException &e) {
            aborted = e.code() == QLatin1String("aborted");
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        // An aborted transaction is not rolled back: the next attempt begins a new one.
        if (aborted && attempt < maxAttempts) {
            logLine(QStringLiteral("[Firestore] transaction aborted; retrying (attempt ") + QString::number(attempt + 1)
                    + QLatin1Char(')'));
            continue;
        }
        // Skipped once the store is closed, since no request may follow; the original failure is
        // still rethrown.
        if (!aborted && alive) {
            // Frees the documents the transaction holds; a failure here changes nothing for the caller.
            const QString rollbackUrl = rootUrl() + QStringLiteral(":rollback");
            const QJsonDocument rollback(QJsonObject{{QStringLiteral("transaction"), id}});
            try {
                co_await call(verb, rollbackUrl, rollback, true);
            } catch (const std::exception &e) {
                logLine(QStringLiteral("[Firestore] rollback failed: ") + QString::fromUtf8(e.what()));
            }
        }
        // Rethrows the body's or the commit's exception, not the rollback's.
        std::rethrow_exception(failure);
    }
}

// Fields only; the times and path are dropped, and a missing document gives nullopt.
QCoro::Task<std::optional<QVariantMap>> DocumentStore::getDocument(QString path)
{
    const std::optional<Document> doc = co_await get(path);
    if (!doc)
        co_return std::nullopt;
    co_return doc->fields;
}

// The same as merge with no precondition.
QCoro::Task<void> DocumentStore::mergeSet(QString path, QVariantMap fields)
{
    co_await merge(path, fields);
}

} // namespace norvel
