/*
 * Gives a transaction body its read and write calls: a read goes straight to the store, tagged
 * with this transaction's id, while each write is only appended to a list that the store commits
 * afterwards.
 */
#include "services/document_transaction.h"

namespace norvel {

QCoro::Task<std::optional<Document>> DocumentTransaction::get(QString path)
{
    // The transaction id travels with the read, so the store reads the document inside this
    // transaction and not as a plain read.
    co_return co_await m_store.getIn(path, m_id);
}

void DocumentTransaction::set(QString path, QVariantMap fields, Precondition pre)
{
    // Nothing is sent here; writes() hands the collected list to the committing store in the order
    // they were added.
    m_writes.append(DocumentWrite::set(std::move(path), std::move(fields), pre));
}

void DocumentTransaction::merge(QString path, QVariantMap fields, Precondition pre)
{
    m_writes.append(DocumentWrite::merge(std::move(path), std::move(fields), pre));
}

void DocumentTransaction::remove(QString path, Precondition pre)
{
    m_writes.append(DocumentWrite::remove(std::move(path), pre));
}

} // namespace norvel
