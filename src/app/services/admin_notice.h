#pragma once

#include "core/utils/date_time.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace norvel {

// In this order: the higher, the more severe.
enum class AdminNoticeSeverity { info, warning, critical };

// "info", "warning" or "critical".
QString adminNoticeSeverityName(AdminNoticeSeverity severity);

// A notice field of the wrong kind (a number for a text, a timestamp in expires_at, ...).
class AdminNoticeFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A message the operators publish for every user in the admin_notices collection. Read only.
struct AdminNotice
{
    QString id;
    AdminNoticeSeverity severity = AdminNoticeSeverity::info;
    QString title;
    QString body;
    std::optional<DateTime> expiresAt;
    std::optional<QString> actionUrl;
    QString status = QStringLiteral("active");
    std::optional<DateTime> publishedAt;
    QMap<QString, QString> titleByLang;
    QMap<QString, QString> bodyByLang;
    QString sourceLang = QStringLiteral("en");

    static constexpr qint64 staleAfterSeconds = 7 * 24 * 3600;

    // fields: the document's fields plus "id" (the document id). None when id, severity, title or body is
    // missing; throws AdminNoticeFormatException when a text field holds another kind of value.
    static std::optional<AdminNotice> fromFirestore(const QVariantMap &fields);

    // The expiry has passed (against Clock).
    bool isExpired() const;
    // Published more than seven days ago.
    bool isStale() const;

    // The translation for lang, else the one of the source language, else the base text.
    QString titleFor(const QString &lang) const;
    QString bodyFor(const QString &lang) const;

    bool operator==(const AdminNotice &) const = default;
};

} // namespace norvel
