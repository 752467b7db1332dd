/*
 * Serves an in-memory document store through the fake HTTP server. Every request goes through
 * handle(), which checks the bearer token, then the forced failure status, then the database
 * prefix, before it reads or writes the documents map. Documents are kept as typed field objects.
 * putPlain() and plain() convert between those and plain variant maps through DocumentStore's
 * value encoding, so tests can seed and inspect the store without spelling out typed values.
 */
#include "fake_firestore.h"

#include "services/document_store.h"

#include <QJsonArray>

namespace norvel::test {

namespace {
HttpResponse error(int status, const char *name, const QString &message)
{
    return HttpResponse::json(
        QJsonObject{{"error", QJsonObject{{"code", status}, {"message", message}, {"status", name}}}}, status);
}
} // namespace

FakeFirestore::FakeFirestore(QString projectId)
    : m_prefix(QStringLiteral("/projects/") + projectId + QStringLiteral("/databases/(default)/documents/"))
{
    // Every request, whatever its method or path, goes to handle(). The configured delay is set on
    // each answer, errors included.
    m_server.setFallback([this](const HttpRequest &req) {
        HttpResponse r = handle(req);
        r.delayMs = delayMs;
        return r;
    });
}

void FakeFirestore::putPlain(const QString &path, const QVariantMap &fields)
{
    QJsonObject typed;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        typed.insert(it.key(), DocumentStore::encodeValue(it.value()));
    documents.insert(path, typed);
}

QVariantMap FakeFirestore::plain(const QString &path) const
{
    QVariantMap out;
    const QJsonObject typed = documents.value(path);
    for (auto it = typed.begin(); it != typed.end(); ++it)
        out.insert(it.key(), DocumentStore::decodeValue(it.value().toObject()));
    return out;
}

HttpResponse FakeFirestore::handle(const HttpRequest &req)
{
    // The token check comes first, so a wrong token answers 401 even when failStatus is set or the
    // path lies outside the database.
    if (req.header("authorization") != "Bearer " + expectedToken.toUtf8())
        return error(401, "UNAUTHENTICATED", QStringLiteral("Request had invalid authentication credentials."));
    if (failStatus)
        return error(failStatus, failStatus == 403 ? "PERMISSION_DENIED" : "INTERNAL", QStringLiteral("failed on purpose"));
    if (!req.path.startsWith(m_prefix))
        return error(404, "NOT_FOUND", QStringLiteral("no such database"));
    const QString path = req.path.mid(m_prefix.size());
    const QString name = QStringLiteral("projects/x/databases/(default)/documents/") + path;
    if (req.method == "GET") {
        if (!documents.contains(path))
            return error(404, "NOT_FOUND", QStringLiteral("Document not found"));
        return HttpResponse::json(QJsonObject{{"name", name}, {"fields", documents.value(path)}});
    }
    if (req.method == "PATCH") {
        const QJsonObject fields = req.json().value(QStringLiteral("fields")).toObject();
        // A PATCH without updateMask.fieldPaths replaces the whole document. With a mask, each
        // listed field present in the body is set, each listed field absent from the body is
        // removed, and unlisted fields keep their stored values. For example, mask [a, b] with
        // body {a: 1} on {a: 0, b: 2, c: 3} gives {a: 1, c: 3}.
        lastUpdateMask = req.query.allQueryItemValues(QStringLiteral("updateMask.fieldPaths"), QUrl::FullyDecoded);
        QJsonObject doc = fields;
        if (!lastUpdateMask.isEmpty()) {
            // documents.value gives an empty object for a missing path, so a masked PATCH also
            // creates the document.
            doc = documents.value(path);
            for (const QString &field : lastUpdateMask) {
                if (fields.contains(field))
                    doc.insert(field, fields.value(field));
                else
                    doc.remove(field);
            }
        }
        documents.insert(path, doc);
        return HttpResponse::json(QJsonObject{{"name", name}, {"fields", doc}});
    }
    return error(400, "INVALID_ARGUMENT", QStringLiteral("unsupported method"));
}

} // namespace norvel::test
