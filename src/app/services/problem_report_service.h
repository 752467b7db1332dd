#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

namespace norvel {

class DocumentStore;

// One problem report as the user sends it.
struct ProblemReport
{
    QString userId;
    QString userEmail;
    QString userName;
    QString category; // "bug", "feature" or "other"
    QString description;
};

// Writes problem reports to the cloud collection feedback_reports, one new document each. Nothing of
// the report's text reaches a log.
class ProblemReportService
{
public:
    static inline const QString collection = QStringLiteral("feedback_reports");

    explicit ProblemReportService(DocumentStore &store);

    // The new document's id once the store has accepted the write; throws the store's error otherwise.
    [[nodiscard]] QCoro::Task<QString> send(ProblemReport report);

    // The document's fields; the time stamp is the server's.
    static QVariantMap fields(const ProblemReport &report);

private:
    DocumentStore &m_store;
};

} // namespace norvel
