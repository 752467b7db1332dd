#pragma once

#include "core/utils/life_token.h"
#include "services/doc_timestamp.h"
#include "services/document_value_codec.h"
#include "services/structured_query.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stdexcept>

namespace norvel {

class CloudAuth;
class CloudBackend;
class DocumentTransaction;
struct RestReply;

// Run right before a write request goes out (once its ID token is in hand, on every attempt): throws, with
// an exception that is no DocumentStoreException, when the write must not go out any more. That exception
// reaches the caller.
using WriteCheck = std::function<void()>;

// A failure of the document store; code is the lower-case status ("permission-denied", "aborted",
// "not-found", "unavailable" for transport failures). The text never holds a token or the request address.
class DocumentStoreException : public std::runtime_error
{
public:
    DocumentStoreException(const QString &code, const QString &message);
    QString code() const { return m_code; }

private:
    QString m_code;
};

// One stored document. path is relative to the database root ("users/u1/notes/n1").
struct Document
{
    QString path;
    QVariantMap fields;
    DocTimestamp createTime;
    DocTimestamp updateTime;

    QString id() const { return path.section(QLatin1Char('/'), -1); }
};

struct DocumentPage
{
    QList<Document> documents;
    QString nextPageToken; // empty on the last page
};

// What must hold of the stored document for a write to go through.
struct Precondition
{
    std::optional<bool> exists;
    std::optional<DocTimestamp> updateTime;

    static Precondition mustExist() { return Precondition{true, std::nullopt}; }
    static Precondition mustNotExist() { return Precondition{false, std::nullopt}; }
    static Precondition updatedAt(DocTimestamp t) { return Precondition{std::nullopt, t}; }
    bool isEmpty() const { return !exists && !updateTime; }
};

// One write of a commit.
//  set:    the document becomes exactly these fields;
//  merge:  only the leaf paths of these fields are written (maps recurse, arrays are leaves, an empty map
//          names nothing), so entries the fields do not name stay as they are in the cloud;
//  remove: the document is deleted.
// A ServerTimestamp value in set or merge becomes the commit time of the service.
struct DocumentWrite
{
    enum class Kind { Set, Merge, Delete };
    Kind kind = Kind::Merge;
    QString path;
    QVariantMap fields;
    Precondition precondition;

    static DocumentWrite set(QString path, QVariantMap fields, Precondition pre = {});
    static DocumentWrite merge(QString path, QVariantMap fields, Precondition pre = {});
    static DocumentWrite remove(QString path, Precondition pre = {});
};

struct CommitResult
{
    DocTimestamp commitTime;
    QList<DocTimestamp> updateTimes; // one per write
};

// What became of one write of a batch.
struct WriteOutcome
{
    QString code; // empty when the write landed, else as DocumentStoreException::code
    QString message; // the error's text, as DocumentStoreException::what has it
    DocTimestamp updateTime; // when it landed

    bool landed() const { return code.isEmpty(); }
};

// The cloud document store of the default app over its REST wire format. Requests carry the signed-in
// user's ID token; without one, reads still go out (public collections answer them) and writes fail with
// "unauthenticated". Document paths are slash-separated ("users/u1/notes/n1"); build them from outside
// ids with documentPath(), which refuses a "/" inside a segment. Base address: Deployment::firestoreBaseUrl.
class DocumentStore
{
public:
    DocumentStore(CloudAuth &auth, CloudBackend &backend);

    // The document, or nothing when it does not exist.
    [[nodiscard]] QCoro::Task<std::optional<Document>> get(QString path);
    // One page of a collection; pageToken from the previous page; orderBy a field path text ("created_at desc").
    [[nodiscard]] QCoro::Task<DocumentPage> listPage(QString collectionPath, int pageSize, QString pageToken = {},
                                                     QString orderBy = {});
    // Every document of a collection, page after page. Fails when the service repeats a page token or the
    // listing passes maxListPages pages or maxListBytes in all.
    [[nodiscard]] QCoro::Task<QList<Document>> list(QString collectionPath, int pageSize = 300);
    // parentPath: "" for the root, or a document path ("users/u1") whose sub-collections the query reads.
    [[nodiscard]] QCoro::Task<QList<Document>> runQuery(QString parentPath, StructuredQuery query);

    // Creates a document in the collection with a new id made here (or the given one); fails with
    // "already-exists" when it is taken. Returns the id.
    [[nodiscard]] QCoro::Task<QString> create(QString collectionPath, QVariantMap fields, QString documentId = {});
    [[nodiscard]] QCoro::Task<void> set(QString path, QVariantMap fields, Precondition pre = {});
    [[nodiscard]] QCoro::Task<void> merge(QString path, QVariantMap fields, Precondition pre = {});
    [[nodiscard]] QCoro::Task<void> remove(QString path, Precondition pre = {});
    // All writes or none.
    [[nodiscard]] QCoro::Task<CommitResult> commit(QList<DocumentWrite> writes);
    // Each write on its own precondition: one outcome per write, in the order given. Sent as commits of many
    // writes (maxBatchWrites and maxBatchRequestBytes each, a document once); a commit failed by one write's
    // refusal is split in halves until that write stands alone; one refused for its size is halved until
    // it goes through (a write too large to go alone fails by itself), and later requests are packed smaller.
    // A request failing for all its writes gives each its error, and the next one still goes. Fails only when
    // the store is closed under it, or when check refuses a request (none after it goes).
    [[nodiscard]] QCoro::Task<QList<WriteOutcome>> batchWrite(QList<DocumentWrite> writes, WriteCheck check = {});

    // Runs body inside a transaction: reads through the transaction, writes collected and committed
    // together. When the service answers ABORTED (a read document changed meanwhile) the whole body
    // runs again, up to maxAttempts times. Other failures roll back and reach the caller. check runs before
    // each commit.
    using TransactionBody = std::function<QCoro::Task<void>(DocumentTransaction &)>;
    static constexpr int defaultTransactionAttempts = 5;
    [[nodiscard]] QCoro::Task<void> runTransaction(TransactionBody body, int maxAttempts = defaultTransactionAttempts,
                                                   WriteCheck check = {});

    // Caps of one answer: a document (at most 1 MiB of fields, more as JSON) or a commit; a page of a list or
    // query. A listing as a whole stops at maxListPages pages or maxListBytes.
    static constexpr qint64 maxDocumentReplyBytes = 8LL * 1024 * 1024;
    static constexpr qint64 maxPageReplyBytes = 32LL * 1024 * 1024;
    static constexpr int maxListPages = 1000;
    static constexpr qint64 maxListBytes = 256LL * 1024 * 1024;
    // The service takes at most 500 writes and 10 MiB in one request; the rest of the budget is headroom.
    // A server with a smaller limit (the store emulator takes 4 MiB) refuses a request for its size; the
    // budget then shrinks for the rest of this store's life.
    static constexpr int maxBatchWrites = 500;
    static constexpr qint64 maxBatchRequestBytes = 9LL * 1024 * 1024;

    // A smaller cap of one page's answer, so that a test sees the listing shrink its pages.
    void setPageReplyCapForTesting(qint64 bytes) { m_pageReplyCap = bytes; }

    // The value that stands for the service's commit time in a written field.
    static QVariant serverTimestamp() { return QVariant::fromValue(ServerTimestamp{}); }
    // Joins path segments; throws DocumentStoreException("invalid-argument") for an empty segment, ".",
    // "..", or a segment holding "/".
    static QString documentPath(const QStringList &segments);
    // A random 20-character id like the ones the service makes.
    static QString newDocumentId();
    // The update mask of a merge: the leaf field paths of fields (server timestamps excluded).
    static QStringList mergeMask(const QVariantMap &fields);

    // The earlier single-document calls, kept for their callers.
    [[nodiscard]] QCoro::Task<std::optional<QVariantMap>> getDocument(QString path);
    [[nodiscard]] QCoro::Task<void> mergeSet(QString path, QVariantMap fields);

private:
    friend class DocumentTransaction;

    // A task still running when the container disposes the store ends with "cancelled" instead of
    // touching it.
    [[noreturn]] static void throwClosed();
    LifeToken m_life;

    [[nodiscard]] QCoro::Task<std::optional<Document>> getIn(QString path, QString transaction);
    // A 2xx answer that is not whole JSON of the expected kind fails with "internal"; an answer larger
    // than maxReplyBytes with "resource-exhausted". replyBytes, when given, gets the body's size. check, when
    // given, runs right before each attempt goes out.
    [[nodiscard]] QCoro::Task<QJsonDocument> call(QByteArray verb, QString url, QJsonDocument body, bool needsUser,
                                                  bool notFoundIsEmpty = false,
                                                  qint64 maxReplyBytes = maxDocumentReplyBytes,
                                                  qint64 *replyBytes = nullptr, WriteCheck check = {});
    // The same with the body already written as JSON text (empty for none).
    [[nodiscard]] QCoro::Task<QJsonDocument> callWith(QByteArray verb, QString url, QByteArray payload, bool needsUser,
                                                      bool notFoundIsEmpty, qint64 maxReplyBytes, qint64 *replyBytes,
                                                      WriteCheck check);
    [[nodiscard]] QCoro::Task<QList<WriteOutcome>> batchWriteOnce(QList<DocumentWrite> writes,
                                                                  QList<QByteArray> encoded, WriteCheck check);
    QJsonObject writeJson(const DocumentWrite &w) const;
    [[nodiscard]] QCoro::Task<DocumentPage> listPageIn(QString collectionPath, int pageSize, QString pageToken,
                                                       QString orderBy, qint64 *replyBytes);
    [[nodiscard]] QCoro::Task<CommitResult> commitIn(QList<DocumentWrite> writes, QString transaction,
                                                     WriteCheck check = {});
    QString rootUrl() const;
    QString resourceName(const QString &path) const;
    Document fromJson(const QJsonObject &doc) const;

    CloudAuth &m_auth;
    CloudBackend &m_backend;
    qint64 m_pageReplyCap = maxPageReplyBytes;
    qint64 m_requestCap = maxBatchRequestBytes;
};

} // namespace norvel
