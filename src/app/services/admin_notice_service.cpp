/*
 * Loads the published admin notices from the document store, filters them for display, and opens a
 * notice's link. fetchHistory runs one ordered, limited query and passes the answer to
 * parseHistory. parseHistory merges each document id into its fields, parses them with
 * AdminNotice::fromFirestore, and drops notices that are malformed, incomplete, expired or stale.
 * openAction works on its own and passes only https and mailto links to the launcher.
 */
#include "services/admin_notice_service.h"

#include "core/utils/log.h"
#include "core/utils/url_launcher.h"
#include "services/document_store.h"

#include <QUrl>

namespace norvel {

QCoro::Task<QList<AdminNotice>> AdminNoticeService::fetchHistory()
{
    // The store answers only notices that have published_at, and orders text dates above every timestamp
    // (values order by type first).
    StructuredQuery query(QStringLiteral("admin_notices"));
    // The limit of historyLimit documents applies before filtering, so the returned list can be
    // shorter than 50 once expired and stale notices are removed.
    query.orderBy(QStringLiteral("published_at"), true).limit(historyLimit);
    auto running = m_store.runQuery(QString(), std::move(query));
    const QList<Document> documents = co_await std::move(running);
    co_return parseHistory(documents);
}

QList<AdminNotice> AdminNoticeService::parseHistory(const QList<Document> &documents)
{
    QList<AdminNotice> out;
    for (const Document &doc : documents) {
        QVariantMap fields = doc.fields;
        fields.insert(QStringLiteral("id"), doc.id()); // the document id wins over a stored "id"
        std::optional<AdminNotice> notice;
        try {
            notice = AdminNotice::fromFirestore(fields);
        } catch (const AdminNoticeFormatException &e) {
            logLine(QStringLiteral("[AdminNotice] Skipped notice ") + doc.id() + QStringLiteral(": ")
                    + QString::fromUtf8(e.what()));
            continue;
        }
        // A notice with an expiry is judged only by that expiry. The seven-day staleness rule
        // applies only to notices without expiresAt.
        if (!notice || notice->isExpired() || (!notice->expiresAt && notice->isStale()))
            continue;
        out.append(*notice);
    }
    return out;
}

bool AdminNoticeService::openAction(const QString &actionUrl, UrlLauncher &launcher)
{
    // The input is trimmed, and StrictMode parsing marks malformed text invalid. The scheme is
    // lowercased, so "HTTPS:" and "https:" compare equal.
    const QUrl url(actionUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))) {
        logLine(QStringLiteral("[AdminNotice] Link not opened (only https and mailto): scheme \"") + scheme
                + QStringLiteral("\""));
        return false;
    }
    return launcher.openUrl(url);
}

} // namespace norvel
