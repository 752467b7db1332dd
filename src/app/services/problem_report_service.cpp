/*
 * Turns a ProblemReport into a new feedback document. fields maps the report, and send passes that
 * map to DocumentStore::create and returns its id or error.
 */
#include "services/problem_report_service.h"

#include "services/document_store.h"

namespace norvel {

ProblemReportService::ProblemReportService(DocumentStore &store) : m_store(store)
{ }

QVariantMap ProblemReportService::fields(const ProblemReport &report)
{
    // Status is always "open" on creation whatever the report holds, and createdAt is left for the
    // server to fill in.
    return {
        {QStringLiteral("userId"), report.userId},
        {QStringLiteral("userEmail"), report.userEmail},
        {QStringLiteral("userName"), report.userName},
        {QStringLiteral("category"), report.category},
        {QStringLiteral("description"), report.description},
        {QStringLiteral("status"), QStringLiteral("open")},
        {QStringLiteral("createdAt"), DocumentStore::serverTimestamp()},
    };
}

QCoro::Task<QString> ProblemReportService::send(ProblemReport report)
{
    auto created = m_store.create(collection, fields(report));
    co_return co_await std::move(created);
}

} // namespace norvel
