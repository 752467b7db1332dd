/*
 * Unit tests for AdminNotice: building a notice from a stored field map, mapping severities,
 * rejecting missing or wrongly typed fields, judging expiry and staleness, and choosing localized
 * titles and bodies. Each test starts from base(), the smallest map that parses, and changes one
 * field through with(), so a failure points at that field. init pins Clock to the fixed now before
 * every test and cleanup removes the pin afterwards, so the expiry and staleness checks never
 * depend on the real time.
 */
#include "core/utils/clock.h"
#include "services/admin_notice.h"
#include "services/doc_timestamp.h"

#include <QtTest>

using namespace norvel;

namespace {

// The four fields fromFirestore requires; missingAndWrongKinds removes each in turn to show that
// none of them is optional.
QVariantMap base()
{
    return {{QStringLiteral("id"), QStringLiteral("n1")},
            {QStringLiteral("severity"), QStringLiteral("warning")},
            {QStringLiteral("title"), QStringLiteral("Title")},
            {QStringLiteral("body"), QStringLiteral("Body")}};
}

// Takes the map by value, so base() stays untouched and each call yields an independent variant.
QVariantMap with(QVariantMap m, const QString &key, const QVariant &value)
{
    m.insert(key, value);
    return m;
}

// Microseconds, seconds times 1,000,000, the same unit toEpochUs returns and the at() helper below
// adds to.
const qint64 now = 1760000000LL * 1000000; // a fixed "now"

} // namespace

class AdminNoticeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Every test sees the same clock value, so isExpired and isStale give fixed answers;
        // cleanup undoes the override after each test.
        Clock::setOverride([] { return now; });
    }
    void cleanup() { Clock::reset(); }

    void readsTheRecord()
    {
        QVariantMap m = base();
        m.insert(QStringLiteral("expires_at"), QStringLiteral("2030-01-01T00:00:00Z"));
        // published_at accepts a store timestamp of seconds and nanos as well as ISO text;
        // 1700000000 s reads back as 1700000000 × 1,000,000 µs.
        m.insert(QStringLiteral("published_at"), QVariant::fromValue(DocTimestamp{1700000000, 0}));
        m.insert(QStringLiteral("action_url"), QStringLiteral("https://example.org/x"));
        // Mixed value kinds inside a per-language map are not an error: the text entry is kept and
        // the entry holding a number is left out.
        m.insert(QStringLiteral("titleByLang"),
                 QVariantMap{{QStringLiteral("ja"), QStringLiteral("題")}, {QStringLiteral("fr"), 7}});
        // A per-language field that is not a map yields an empty map, not a format error.
        m.insert(QStringLiteral("bodyByLang"), QStringLiteral("not a map"));
        m.insert(QStringLiteral("target_version"), QStringLiteral("2.0.0"));
        const auto n = AdminNotice::fromFirestore(m);
        QVERIFY(n);
        QCOMPARE(n->severity, AdminNoticeSeverity::warning);
        // Neither status nor source_lang is in the map, so these two lines check the defaults
        // active and en.
        QCOMPARE(n->status, QStringLiteral("active"));
        QCOMPARE(n->sourceLang, QStringLiteral("en"));
        QCOMPARE(n->expiresAt->toEpochUs(), DateTime::utc(2030, 1, 1).toEpochUs());
        QCOMPARE(n->publishedAt->toEpochUs(), 1700000000LL * 1000000);
        QCOMPARE(n->actionUrl, std::optional<QString>(QStringLiteral("https://example.org/x")));
        QCOMPARE(n->titleByLang.size(), 1); // the number is dropped
        QVERIFY(n->bodyByLang.isEmpty());
        QCOMPARE(AdminNotice::fromFirestore(
                     with(base(), QStringLiteral("published_at"), QStringLiteral("2025-03-09T14:05:00Z")))
                     ->publishedAt->toEpochUs(),
                 DateTime::utc(2025, 3, 9, 14, 5).toEpochUs());
        // An integer published_at reads as no publication time instead of throwing, unlike the
        // wrongly typed fields checked in missingAndWrongKinds.
        QVERIFY(!AdminNotice::fromFirestore(with(base(), QStringLiteral("published_at"), 12))->publishedAt);
    }

    void severities_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("severity");
        QTest::newRow("info") << "info" << int(AdminNoticeSeverity::info);
        QTest::newRow("warning") << "warning" << int(AdminNoticeSeverity::warning);
        QTest::newRow("critical") << "critical" << int(AdminNoticeSeverity::critical);
        // Matching is case-sensitive and lenient: Critical and any unknown word fall back to info
        // rather than failing.
        QTest::newRow("capital C") << "Critical" << int(AdminNoticeSeverity::info);
        QTest::newRow("unknown") << "urgent" << int(AdminNoticeSeverity::info);
    }
    void severities()
    {
        QFETCH(QString, stored);
        QFETCH(int, severity);
        // The severity is compared as int to match the column type of the data table.
        QCOMPARE(int(AdminNotice::fromFirestore(with(base(), QStringLiteral("severity"), stored))->severity), severity);
    }

    // Missing required fields give no notice; a field of the wrong kind is a format error.
    void missingAndWrongKinds()
    {
        // Removing any single required key must give an empty result, not an exception.
        for (const char *key : {"id", "severity", "title", "body"}) {
            QVariantMap m = base();
            m.remove(QString::fromLatin1(key));
            QVERIFY2(!AdminNotice::fromFirestore(m), key);
        }
        // Each value has the wrong kind for its key and must throw AdminNoticeFormatException;
        // expires_at rejects a store timestamp even though published_at accepts one.
        const QList<QPair<QString, QVariant>> wrong{
            {QStringLiteral("title"), 5},
            {QStringLiteral("expires_at"), QVariant::fromValue(DocTimestamp{1700000000, 0})},
            {QStringLiteral("action_url"), QVariantMap{}},
            {QStringLiteral("target_version"), 2},
            {QStringLiteral("status"), true},
            {QStringLiteral("source_lang"), QVariantList{}},
        };
        for (const auto &[key, value] : wrong)
            QVERIFY_THROWS_EXCEPTION(AdminNoticeFormatException, AdminNotice::fromFirestore(with(base(), key, value)));
        // An unparsable expiry is no expiry.
        QVERIFY(
            !AdminNotice::fromFirestore(with(base(), QStringLiteral("expires_at"), QStringLiteral("soon")))->expiresAt);
    }

    void expiryAndStaleness()
    {
        // Builds a time deltaSeconds away from the pinned now; at(60) is now + 60,000,000 µs.
        const auto at = [](qint64 deltaSeconds) { return DateTime::fromEpochUs(now + deltaSeconds * 1000000, true); };
        AdminNotice n;
        // A default notice has neither time set, so it is neither expired nor stale.
        QVERIFY(!n.isExpired());
        QVERIFY(!n.isStale());
        n.expiresAt = at(-1);
        QVERIFY(n.isExpired());
        // Expiry is judged against the same pinned now: one second past counts as expired, a
        // minute ahead does not.
        n.expiresAt = at(60);
        QVERIFY(!n.isExpired());
        n.publishedAt = at(-AdminNotice::staleAfterSeconds);
        QVERIFY(!n.isStale()); // exactly seven days is not more
        n.publishedAt = at(-AdminNotice::staleAfterSeconds - 1);
        QVERIFY(n.isStale());
    }

    // The lookup order traced here: the requested language, then the entry for sourceLang (en by
    // default), then the plain text. fr with only ja present falls to Base; once en is added, fr
    // gets English; with sourceLang de the body comes from the de entry.
    void localizedTexts()
    {
        AdminNotice n;
        n.title = QStringLiteral("Base");
        n.titleByLang = {{QStringLiteral("ja"), QStringLiteral("日本語")}};
        QCOMPARE(n.titleFor(QStringLiteral("fr")), QStringLiteral("Base"));
        QCOMPARE(n.titleFor(QStringLiteral("ja")), QStringLiteral("日本語"));
        n.titleByLang.insert(QStringLiteral("en"), QStringLiteral("English"));
        QCOMPARE(n.titleFor(QStringLiteral("fr")), QStringLiteral("English")); // the source language first
        n.body = QStringLiteral("B");
        n.sourceLang = QStringLiteral("de");
        n.bodyByLang = {{QStringLiteral("de"), QStringLiteral("Deutsch")}};
        QCOMPARE(n.bodyFor(QStringLiteral("fr")), QStringLiteral("Deutsch"));
    }
};

QTEST_MAIN(AdminNoticeTest)
#include "admin_notice_test.moc"
