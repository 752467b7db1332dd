#pragma once

#include "services/document_store.h"

namespace norvel {

// The handle a transaction body gets from DocumentStore::runTransaction. Reads go to the service under
// the transaction; writes are only collected and committed when the body returns.
class DocumentTransaction
{
public:
    [[nodiscard]] QCoro::Task<std::optional<Document>> get(QString path);
    void set(QString path, QVariantMap fields, Precondition pre = {});
    void merge(QString path, QVariantMap fields, Precondition pre = {});
    void remove(QString path, Precondition pre = {});

    const QList<DocumentWrite> &writes() const { return m_writes; }
    QString id() const { return m_id; }

private:
    friend class DocumentStore;
    DocumentTransaction(DocumentStore &store, QString id) : m_store(store), m_id(std::move(id)) { }
    DocumentStore &m_store;
    QString m_id;
    QList<DocumentWrite> m_writes;
};

} // namespace norvel
