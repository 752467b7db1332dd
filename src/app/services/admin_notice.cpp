/*
 * Turns the field map of a Firestore document into an AdminNotice, and answers expiry, staleness
 * and text by language. fromFirestore() gives none when id, severity, title or body is missing. A
 * text field present with another type throws AdminNoticeFormatException through text(). The
 * per-language maps drop entries that are not texts without an error, and a published_at of an
 * unknown kind is simply dropped.
 */
#include "services/admin_notice.h"

#include "core/utils/clock.h"
#include "services/doc_timestamp.h"

namespace norvel {

namespace {

// An invalid value and a null one both count as absent.
bool isAbsent(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// A text field: none when absent; a value of another kind is a format error.
std::optional<QString> text(const QVariantMap &fields, const QString &key)
{
    const QVariant v = fields.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        throw AdminNoticeFormatException(QStringLiteral("field %1 is a %2, not a text")
                                             .arg(key, QString::fromLatin1(v.metaType().name()))
                                             .toStdString());
    return v.toString();
}

QMap<QString, QString> coerceLangMap(const QVariant &v)
{
    QMap<QString, QString> out;
    // Anything but a map gives an empty map.
    if (v.typeId() != QMetaType::QVariantMap)
        return out;
    const QVariantMap m = v.toMap();
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it.value().typeId() == QMetaType::QString)
            out.insert(it.key(), it.value().toString());
    return out;
}

std::optional<DateTime> publishedTime(const QVariant &v)
{
    // A Firestore timestamp goes through epoch microseconds; a text is parsed; any other kind
    // gives none.
    if (v.typeId() == qMetaTypeId<DocTimestamp>())
        return DateTime::fromEpochUs(v.value<DocTimestamp>().toEpochUs(), false);
    if (v.typeId() == QMetaType::QString)
        return DateTime::parse(v.toString());
    return std::nullopt;
}

// Order of preference: the asked language, then the notice's source language, then the base text.
QString localized(const QMap<QString, QString> &byLang, const QString &lang, const QString &source, const QString &base)
{
    if (auto it = byLang.find(lang); it != byLang.end())
        return it.value();
    if (auto it = byLang.find(source); it != byLang.end())
        return it.value();
    return base;
}

} // namespace

QString adminNoticeSeverityName(AdminNoticeSeverity severity)
{
    switch (severity) {
    case AdminNoticeSeverity::warning:
        return QStringLiteral("warning");
    case AdminNoticeSeverity::critical:
        return QStringLiteral("critical");
    case AdminNoticeSeverity::info:
        break;
    }
    // info also comes back for any value not matched above.
    return QStringLiteral("info");
}

std::optional<AdminNotice> AdminNotice::fromFirestore(const QVariantMap &fields)
{
    const auto id = text(fields, QStringLiteral("id"));
    const auto severity = text(fields, QStringLiteral("severity"));
    const auto title = text(fields, QStringLiteral("title"));
    const auto body = text(fields, QStringLiteral("body"));
    if (!id || !severity || !title || !body)
        return std::nullopt;
    const auto expires = text(fields, QStringLiteral("expires_at"));
    const auto action = text(fields, QStringLiteral("action_url"));
    // Read only so that a target_version of the wrong kind throws like the other fields.
    text(fields, QStringLiteral("target_version")); // read for its kind only
    const auto status = text(fields, QStringLiteral("status"));
    const auto source = text(fields, QStringLiteral("source_lang"));

    AdminNotice n;
    n.id = *id;
    // An unknown severity text leaves n.severity at its default.
    for (auto s : {AdminNoticeSeverity::info, AdminNoticeSeverity::warning, AdminNoticeSeverity::critical})
        if (adminNoticeSeverityName(s) == *severity)
            n.severity = s;
    n.title = *title;
    n.body = *body;
    if (expires)
        n.expiresAt = DateTime::parse(*expires);
    n.publishedAt = publishedTime(fields.value(QStringLiteral("published_at")));
    n.actionUrl = action;
    // A notice without status is active, and one without source language is in English.
    n.status = status.value_or(QStringLiteral("active"));
    n.sourceLang = source.value_or(QStringLiteral("en"));
    n.titleByLang = coerceLangMap(fields.value(QStringLiteral("titleByLang")));
    n.bodyByLang = coerceLangMap(fields.value(QStringLiteral("bodyByLang")));
    return n;
}

bool AdminNotice::isExpired() const
{
    // A notice without an expiry never expires.
    return expiresAt && Clock::nowUs() > expiresAt->toEpochUs();
}

bool AdminNotice::isStale() const
{
    // staleAfterSeconds is converted to microseconds to compare with the clock; without a publish
    // time, a notice is never stale.
    return publishedAt && Clock::nowUs() - publishedAt->toEpochUs() > staleAfterSeconds * 1000000;
}

QString AdminNotice::titleFor(const QString &lang) const
{
    return localized(titleByLang, lang, sourceLang, title);
}

QString AdminNotice::bodyFor(const QString &lang) const
{
    return localized(bodyByLang, lang, sourceLang, body);
}

} // namespace norvel
