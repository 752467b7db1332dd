#pragma once

#include "services/admin_notice.h"

#include <QCoro/QCoroTask>
#include <QList>

class QUrl;

namespace norvel {

class DocumentStore;
class UrlLauncher;
struct Document;

// Reads the admin notices and opens their links.
class AdminNoticeService
{
public:
    static constexpr int historyLimit = 50;

    explicit AdminNoticeService(DocumentStore &store) : m_store(store) { }

    // The 50 newest notices by published_at, without expired ones and, of those without an expiry, the
    // ones older than seven days. A store failure is thrown.
    [[nodiscard]] QCoro::Task<QList<AdminNotice>> fetchHistory();
    // The listed notices of one query answer, in its order. A document of the wrong shape is logged and
    // left out alone: the others still show.
    static QList<AdminNotice> parseHistory(const QList<Document> &documents);

    // Opens a notice's link in the browser or mail program. Only https and mailto addresses go out;
    // anything else (file:, smb:, custom handlers) is logged and ignored. False when nothing was opened.
    static bool openAction(const QString &actionUrl, UrlLauncher &launcher);

private:
    DocumentStore &m_store;
};

} // namespace norvel
