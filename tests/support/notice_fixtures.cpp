/*
 * Builds admin notice documents and writes them under admin_notices/<id>, either into a FakeCloud
 * or through any writer function. seedHistory stores five named notices for particular cases. It
 * also stores 55 fillers that are older than all of them and expire a year from now.
 */
#include "notice_fixtures.h"

#include "core/utils/clock.h"
#include "core/utils/date_time.h"

namespace norvel::test::NoticeFixtures {

QVariantMap notice(const QString &severity, const QString &title, const QString &body, qint64 secondsAgo)
{
    // published_at is now minus secondsAgo; for 3600 that is 3,600,000,000 µs before now, stored
    // as a DocTimestamp.
    return {{QStringLiteral("severity"), severity},
            {QStringLiteral("title"), title},
            {QStringLiteral("body"), body},
            {QStringLiteral("published_at"),
             QVariant::fromValue(DocTimestamp::fromEpochUs(Clock::nowUs() - secondsAgo * 1000000))}};
}

void put(FakeCloud &cloud, const QString &id, const QVariantMap &fields)
{
    cloud.putPlain(QStringLiteral("admin_notices/") + id, fields);
}

void seedHistory(FakeCloud &cloud)
{
    seedHistory([&cloud](const QString &path, const QVariantMap &fields) { cloud.putPlain(path, fields); });
}

void seedHistory(const std::function<void(const QString &path, const QVariantMap &fields)> &write)
{
    const auto put = [&write](const QString &id, const QVariantMap &fields) {
        write(QStringLiteral("admin_notices/") + id, fields);
    };
    const qint64 hour = 3600;
    const qint64 day = 24 * hour;
    QVariantMap expired
        = notice(QStringLiteral("info"), QStringLiteral("Old maintenance"), QStringLiteral("Done."), 1 * hour);
    // An expiry given as an ISO string that is already in the past.
    expired.insert(QStringLiteral("expires_at"), QStringLiteral("2020-01-01T00:00:00Z"));
    put(QStringLiteral("expired"), expired);
    put(QStringLiteral("stale"),
        notice(QStringLiteral("info"), QStringLiteral("Last week"), QStringLiteral("Old news."), 8 * day));
    QVariantMap archived = notice(QStringLiteral("warning"), QStringLiteral("Archived notice"),
                                  QStringLiteral("Kept for the record."), 2 * hour);
    archived.insert(QStringLiteral("status"), QStringLiteral("archived"));
    put(QStringLiteral("archived"), archived);
    // The severity is written with a capital letter.
    put(QStringLiteral("capital"),
        notice(QStringLiteral("Critical"), QStringLiteral("Capital severity"), QStringLiteral("Reads as info."),
               3 * hour));
    QVariantMap malformed
        = notice(QStringLiteral("critical"), QStringLiteral("Malformed"), QStringLiteral("Bad expiry."), 4 * hour);
    // Unlike the other expiries, this one is a DocTimestamp rather than an ISO string, though it
    // lies a day ahead.
    malformed.insert(QStringLiteral("expires_at"),
                     QVariant::fromValue(DocTimestamp::fromEpochUs(Clock::nowUs() + day * 1000000)));
    put(QStringLiteral("malformed"), malformed);

    const QString nextYear = DateTime::fromEpochUs(Clock::nowUs() + 365 * day * 1000000, true).toIsoString();
    const QStringList severities{QStringLiteral("info"), QStringLiteral("warning"), QStringLiteral("critical")};
    // i = 7 gives id filler-07, severity warning (7 % 3 = 1) and a publish time 9 days and 420
    // seconds ago. So filler-00 is the newest filler and filler-54 the oldest, and every filler is
    // older than the 8-day stale notice.
    for (int i = 0; i < 55; ++i) {
        const QString id = QStringLiteral("filler-%1").arg(i, 2, 10, QLatin1Char('0'));
        QVariantMap f = notice(severities[i % 3], QStringLiteral("Notice %1").arg(i), QStringLiteral("Body %1").arg(i),
                               9 * day + i * 60);
        f.insert(QStringLiteral("expires_at"), nextYear);
        put(id, f);
    }
}

} // namespace norvel::test::NoticeFixtures
