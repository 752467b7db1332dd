/*
 * Exercises the document store client against the wire format and the service's behaviour:
 * timestamps, typed values, merges, field paths, preconditions, access rules, listing, batched
 * writes, queries and transactions. Tests that need the service's real rules use USE_REAL_STORE,
 * which gives each one a fresh emulator project and signs in as "A" with a token the emulator
 * accepts; the others run against FakeCloud, whose counters and injected faults show which
 * requests went out. init points the deployment at the fake, builds g_clients and signs in as "A",
 * so the helpers that read auth and store from g_clients work only between init and cleanup.
 */
#include "cloud_emulators.h"
#include "config/cloud_providers.h"
#include "core/utils/deployment.h"
#include "coro_test.h"
#include "fake_cloud.h"
#include "services/cloud_auth.h"
#include "services/document_store.h"
#include "services/document_transaction.h"
#include "services/field_path.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace norvel;
using namespace norvel::test;

namespace {
// The cloud clients of the test under way.
std::unique_ptr<ProviderContainer> g_clients;

// Reads the auth client from the current container; g_clients must be set, which holds only
// between init and cleanup.
CloudAuth &auth()
{
    return g_clients->read(cloudAuthProvider);
}

// Installs a session directly, with no sign-in request. An empty token becomes "test-id-token."
// plus the uid, the text faultsBecomeErrors checks never reaches an error message.
void signIn(const QString &uid, const QString &token = {})
{
    auth().setSession(CloudUser{uid, {}, {}, {}}, token.isEmpty() ? QStringLiteral("test-id-token.") + uid : token, {},
                      std::numeric_limits<qint64>::max());
}

// The real store emulator: a project of its own, signed in as "A"; documents seen past the rules.
struct RealStore
{
    CloudEmulators *emu;
    QString project;
    void putPlain(const QString &path, const QVariantMap &fields) const { emu->putPlain(project, path, fields); }
    // Gives an empty map for a missing document; has tells a missing document from an empty one.
    QVariantMap plain(const QString &path) const { return emu->plain(project, path).value_or(QVariantMap()); }
    bool has(const QString &path) const { return emu->plain(project, path).has_value(); }
};

// Declares a RealStore named by the argument over a new emulator project, points the deployment at
// it and signs in as "A" with a token the emulator accepts, so the service's rules apply. The
// emulator pointer stays in scope as the name followed by Emulators, which
// transactionReadsAndWrites uses.
#define USE_REAL_STORE(cloud)                                                                                          \
    REQUIRE_CLOUD_EMULATORS(cloud##Emulators);                                                                         \
    const RealStore cloud{cloud##Emulators, cloud##Emulators->newProject()};                                           \
    cloud##Emulators->pointDeploymentAt(cloud.project);                                                                \
    signIn(QStringLiteral("A"), CloudEmulators::tokenFor(QStringLiteral("A")))

// Gives the code of the DocumentStoreException the task ends with, as failureCode reports it; the
// task is taken by value and consumed.
QString errorCode(QCoro::Task<void> task)
{
    return failureCode<DocumentStoreException>(std::move(task));
}

DocumentStore &store()
{
    return g_clients->read(documentStoreProvider);
}
} // namespace

class DocumentStoreTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeCloud> m_cloud;

private slots:
    void init()
    {
        // Each test starts with a fresh fake, a new container pointed at it and a session for "A";
        // tests using USE_REAL_STORE repoint the deployment and sign in again.
        m_cloud = std::make_unique<FakeCloud>();
        m_cloud->pointDeploymentHere();
        g_clients = std::make_unique<ProviderContainer>();
        signIn(QStringLiteral("A"));
    }

    void cleanup()
    {
        // The clients go before the fake cloud they talk to.
        g_clients.reset();
        m_cloud.reset();
    }

    void timestampsKeepNanoseconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("nanos");
        QTest::addColumn<QString>("canonical");
        // 1772874902 is 2026-03-07T09:15:02Z in seconds since 1970; every row but the last names
        // that instant.
        QTest::newRow("whole") << "2026-03-07T09:15:02Z" << qint64(1772874902) << 0 << "2026-03-07T09:15:02Z";
        // The canonical text uses the fewest fraction digits in groups of three that hold the
        // value: .481223 keeps six, .000000001 needs nine, and .5 prints as .500.
        QTest::newRow("micros") << "2026-03-07T09:15:02.481223Z" << qint64(1772874902) << 481223000
                                << "2026-03-07T09:15:02.481223Z";
        QTest::newRow("nanos") << "2026-03-07T09:15:02.000000001Z" << qint64(1772874902) << 1
                               << "2026-03-07T09:15:02.000000001Z";
        // The +01:00 offset is taken off, so 10:15 local becomes 09:15 UTC with the same seconds.
        QTest::newRow("offset") << "2026-03-07T10:15:02.5+01:00" << qint64(1772874902) << 500000000
                                << "2026-03-07T09:15:02.500Z";
        // Before 1970 the seconds go negative while the nanos stay positive: -1 s plus 0.999 s is
        // 23:59:59.999 on the last day of 1969.
        QTest::newRow("before 1970") << "1969-12-31T23:59:59.999Z" << qint64(-1) << 999000000
                                     << "1969-12-31T23:59:59.999Z";
    }
    void timestampsKeepNanoseconds()
    {
        QFETCH(QString, text);
        const std::optional<DocTimestamp> t = DocTimestamp::parse(text);
        QVERIFY(t);
        QFETCH(qint64, seconds);
        QFETCH(int, nanos);
        QFETCH(QString, canonical);
        QCOMPARE(t->seconds, seconds);
        QCOMPARE(t->nanos, nanos);
        QCOMPARE(t->toString(), canonical);
        // February 30 does not exist, so parse gives no value rather than rolling over into March.
        QVERIFY(!DocTimestamp::parse(QStringLiteral("2026-02-30T00:00:00Z")));
    }

    // Texts that would read as an instant outside the service's years 0001-9999, or with an offset no zone
    // has, are no time: read, they would be written back as another text.
    void timestampsOutsideTheRangeAreNone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical"); // empty: no time
        // An empty canonical text means parse must give no value.
        QTest::newRow("leap second into year 10000") << "9999-12-31T23:59:60Z"
                                                     << "";
        QTest::newRow("offset into year 10000") << "9999-12-31T23:30:00-01:00"
                                                << "";
        QTest::newRow("offset before year 1") << "0001-01-01T00:30:00+01:00"
                                              << "";
        QTest::newRow("offset of 99 hours") << "2025-03-09T00:00:00+99:00"
                                            << "";
        QTest::newRow("offset minutes past 59") << "2025-03-09T00:00:00+01:60"
                                                << "";
        QTest::newRow("last second") << "9999-12-31T23:59:59.999999999Z"
                                     << "9999-12-31T23:59:59.999999999Z";
        // The offset brings this to the very first instant of year 1, which is still inside the
        // range.
        QTest::newRow("first second") << "0001-01-01T01:00:00+01:00"
                                      << "0001-01-01T00:00:00Z";
        // A leap second 60 reads as the start of the next minute, here the next year.
        QTest::newRow("leap second inside the range") << "2016-12-31T23:59:60Z"
                                                      << "2017-01-01T00:00:00Z";
    }
    void timestampsOutsideTheRangeAreNone()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        const std::optional<DocTimestamp> t = DocTimestamp::parse(text);
        // Comparing texts covers both cases, since no value gives an empty string.
        QCOMPARE(t ? t->toString() : QString(), canonical);
        // A parsed value must parse back from its own text to the same instant.
        if (t)
            QCOMPARE(DocTimestamp::parse(t->toString()), t);
    }

    // Every kind of value goes through the wire format and the store and comes back as it was written
    // (timestamps to the microsecond, all the store keeps).
    void typedValuesRoundTrip()
    {
        USE_REAL_STORE(cloud);
        const qint64 big = (qint64(1) << 53) + 1; // beyond what a JSON number holds exactly
        // Parsed with nanoseconds; the store keeps microseconds, so it comes back as .123456.
        const DocTimestamp when = *DocTimestamp::parse(QStringLiteral("2026-03-07T09:15:02.123456789Z"));
        const QVariantMap fields{
            {"big", big},
            {"neg", qint64(-7)},
            {"nan", std::numeric_limits<double>::quiet_NaN()},
            {"inf", std::numeric_limits<double>::infinity()},
            {"ninf", -std::numeric_limits<double>::infinity()},
            {"half", 0.5},
            {"flag", true},
            {"none", QVariant::fromValue(nullptr)},
            {"text", QStringLiteral("héllo \U0001F600")},
            // Qt's reader would take a leading U+FEFF for a byte order mark and drop it.
            {QStringLiteral("\uFEFFmarked"), QStringLiteral("\uFEFFtext")},
            {"bytes", QByteArray("\x00\xff", 2)},
            {"when", QVariant::fromValue(when)},
            {"where", QVariant::fromValue(DocGeoPoint{35.5, 139.25})},
            {"list", QVariantList{1, QStringLiteral("two"), QVariantMap{{"three", 3}}}},
            {"nested", QVariantMap{{"a", QVariantMap{{"b", QVariantMap{{"c", qint64(1)}}}}}}},
        };
        // set writes the whole document; get then reads it back through the same wire format.
        runTask(store().set(QStringLiteral("users/A/notes/n1"), fields));

        const std::optional<Document> doc = runTask(store().get(QStringLiteral("users/A/notes/n1")));
        QVERIFY(doc);
        QCOMPARE(doc->id(), QStringLiteral("n1"));
        const QVariantMap back = doc->fields;
        QCOMPARE(back.value("big").toLongLong(), big);
        QCOMPARE(back.value("neg").toLongLong(), -7);
        // NaN never compares equal to itself, so it is checked with isnan.
        QVERIFY(std::isnan(back.value("nan").toDouble()));
        QCOMPARE(back.value("inf").toDouble(), std::numeric_limits<double>::infinity());
        QCOMPARE(back.value("ninf").toDouble(), -std::numeric_limits<double>::infinity());
        QCOMPARE(back.value("half").toDouble(), 0.5);
        QCOMPARE(back.value("flag").toBool(), true);
        // Null comes back as a nullptr-typed variant, not as an invalid QVariant.
        QCOMPARE(back.value("none").metaType().id(), int(QMetaType::Nullptr));
        QCOMPARE(back.value("text").toString(), fields.value("text").toString());
        QCOMPARE(back.value(QStringLiteral("\uFEFFmarked")).toString(), QStringLiteral("\uFEFFtext"));
        QCOMPARE(back.value("bytes").toByteArray(), QByteArray("\x00\xff", 2));
        QCOMPARE(back.value("when").value<DocTimestamp>().toString(), QStringLiteral("2026-03-07T09:15:02.123456Z"));
        QCOMPARE(back.value("where").value<DocGeoPoint>(), (DocGeoPoint{35.5, 139.25}));
        QCOMPARE(back.value("list").toList().at(2).toMap().value("three").toLongLong(), 3);
        QCOMPARE(back.value("nested").toMap()["a"].toMap()["b"].toMap()["c"].toLongLong(), 1);
        // The store stamps each write with an update time.
        QVERIFY(doc->updateTime.seconds > 0);

        // A missing document gives an empty optional, not an error.
        QVERIFY(!runTask(store().get(QStringLiteral("users/A/notes/missing"))));
    }

    // A merge names leaf paths only: what it does not name stays in the cloud.
    void mergeWritesLeafPaths()
    {
        USE_REAL_STORE(cloud);
        cloud.putPlain("users/A/notes/n1",
                       {{"title", "t"},
                        {"variants_by_lang",
                         QVariantMap{{"ja", QVariantMap{{"title", "ja title"}}},
                                     {"fr", QVariantMap{{"title", "old"}, {"extra", 1}}}}},
                        {"tags", QVariantList{"a", "b"}}});
        // The merge writes only the leaves it names: the French title, the zh-Hant title and tags;
        // the empty map names no leaf, so nothing is written for it.
        runTask(store().merge(
            "users/A/notes/n1",
            {{"variants_by_lang",
              QVariantMap{{"fr", QVariantMap{{"title", "nouveau"}}}, {"zh-Hant", QVariantMap{{"title", "zh"}}}}},
             {"tags", QVariantList{"c"}},
             {"empty", QVariantMap{}}}));
        const QVariantMap doc = cloud.plain("users/A/notes/n1");
        const QVariantMap variants = doc.value("variants_by_lang").toMap();
        QCOMPARE(variants["ja"].toMap()["title"].toString(), QStringLiteral("ja title"));
        QCOMPARE(variants["fr"].toMap()["title"].toString(), QStringLiteral("nouveau"));
        // The French entry keeps extra, which the merge did not name.
        QCOMPARE(variants["fr"].toMap()["extra"].toLongLong(), 1);
        QCOMPARE(variants["zh-Hant"].toMap()["title"].toString(), QStringLiteral("zh"));
        QCOMPARE(doc.value("tags").toList(), (QVariantList{"c"})); // arrays are replaced whole
        QVERIFY(!doc.contains("empty"));
        QCOMPARE(doc.value("title").toString(), QStringLiteral("t"));

        // An empty map erases nothing.
        runTask(store().merge("users/A/notes/n1", {{"variants_by_lang", QVariantMap{}}}));
        // All three languages remain: ja, fr and zh-Hant.
        QCOMPARE(cloud.plain("users/A/notes/n1").value("variants_by_lang").toMap().size(), 3);
    }

    void fieldPaths_data()
    {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QString>("text");
        // As the rows show, a segment with a dash, a dot or a leading digit is wrapped in
        // backticks, and backticks and backslashes inside it are escaped with a backslash.
        QTest::newRow("plain") << QStringList{"a", "b_1"} << "a.b_1";
        QTest::newRow("dash") << QStringList{"v", "zh-Hant"} << "v.`zh-Hant`";
        QTest::newRow("dot and digit") << QStringList{"1x", "a.b"} << "`1x`.`a.b`";
        QTest::newRow("backtick") << QStringList{"a`b\\c"} << "`a\\`b\\\\c`";
    }
    void fieldPaths()
    {
        QFETCH(QStringList, segments);
        QFETCH(QString, text);
        // join and split undo each other on every row.
        QCOMPARE(FieldPath::join(segments), text);
        QCOMPARE(FieldPath::split(text), segments);
    }

    void serverTimeAndPreconditions()
    {
        USE_REAL_STORE(cloud);
        // Microseconds since 1970 one second ago, leaving room for a small clock difference
        // between test and server.
        const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000 - 1000000;
        // With no id given, create gets a 20-character id from the service; serverTimestamp is a
        // placeholder the service fills in, even nested in a map.
        const QString id = runTask(store().create(
            "users/A/notes", {{"title", "x"}, {"meta", QVariantMap{{"at", DocumentStore::serverTimestamp()}}}}));
        QCOMPARE(id.size(), 20);
        const QString path = "users/A/notes/" + id;
        const QVariant at = cloud.plain(path)["meta"].toMap()["at"];
        QCOMPARE(at.metaType(), QMetaType::fromType<DocTimestamp>());
        QVERIFY(at.value<DocTimestamp>().toEpochUs() > before);
        QCOMPARE(cloud.plain(path)["title"].toString(), QStringLiteral("x"));

        // Creating again with the same id fails with already-exists; the arguments are locals of
        // the coroutine so they live until create finishes.
        QCOMPARE(errorCode([&]() -> QCoro::Task<void> {
                     const QString collection("users/A/notes");
                     const QVariantMap none;
                     co_await store().create(collection, none, id);
                 }()),
                 QStringLiteral("already-exists"));
        // mustExist turns a merge on a missing document into not-found instead of creating it.
        QCOMPARE(errorCode(store().merge("users/A/notes/none", {{"a", 1}}, Precondition::mustExist())),
                 QStringLiteral("not-found"));
        QVERIFY(!cloud.has("users/A/notes/none"));

        // updatedAt makes a write conditional on the document still having this update time; the
        // first merge changes it, so the second, with the same version, is refused and y stays.
        const DocTimestamp version = runTask(store().get(path))->updateTime;
        runTask(store().merge(path, {{"title", "y"}}, Precondition::updatedAt(version)));
        QCOMPARE(errorCode(store().merge(path, {{"title", "z"}}, Precondition::updatedAt(version))),
                 QStringLiteral("failed-precondition"));
        QCOMPARE(cloud.plain(path)["title"].toString(), QStringLiteral("y"));

        runTask(store().remove(path));
        QVERIFY(!cloud.has(path));
    }

    // Writes as one account into another account's documents are refused by the service's rules.
    void perUserRules()
    {
        USE_REAL_STORE(cloud);
        // As "A", writes under users/B are refused, and so is a feedback report whose userId is
        // another account.
        QCOMPARE(errorCode(store().merge("users/B/notes/n1", {{"a", 1}})), QStringLiteral("permission-denied"));
        QCOMPARE(errorCode(store().set("feedback_reports/r1", {{"userId", "B"}})), QStringLiteral("permission-denied"));
        runTask(store().set("feedback_reports/r1", {{"userId", "A"}}));
        // Reading another user's document is refused as well.
        QCOMPARE(errorCode([]() -> QCoro::Task<void> {
                     const QString path("users/B/notes/n1");
                     co_await store().get(path);
                 }()),
                 QStringLiteral("permission-denied"));
        QVERIFY(!cloud.has("users/B/notes/n1"));

        // Signed out: public collections still read, nothing is written.
        cloud.putPlain("admin_notices/x", {{"title", "hello"}});
        auth().signOut();
        QCOMPARE(runTask(store().get("admin_notices/x"))->fields["title"].toString(), QStringLiteral("hello"));
        // Signed out, a write fails as unauthenticated rather than permission-denied.
        QCOMPARE(errorCode(store().merge("users/A/notes/n1", {{"a", 1}})), QStringLiteral("unauthenticated"));
        QVERIFY(!cloud.has("users/A/notes/n1"));
    }

    void pathsAreCheckedAndEncoded()
    {
        USE_REAL_STORE(cloud);
        // documentPath throws at once for a segment with a slash or one that is "..", before any
        // request is made.
        QVERIFY_THROWS_EXCEPTION(DocumentStoreException, DocumentStore::documentPath({"users", "A", "notes", "a/b"}));
        QVERIFY_THROWS_EXCEPTION(DocumentStoreException, DocumentStore::documentPath({"users", "..", "notes", "x"}));
        // An id with a slash passed to create fails too, as the task's error with
        // invalid-argument.
        QCOMPARE(errorCode([]() -> QCoro::Task<void> {
                     const QString collection("users/A/notes"), id("a/b");
                     const QVariantMap none;
                     co_await store().create(collection, none, id);
                 }()),
                 QStringLiteral("invalid-argument"));
        // Spaces, ?, # and % carry meaning in a URL; the round trip and the emulator's list of ids
        // show the id is stored exactly as given.
        const QString odd = QStringLiteral("a b?c#d%");
        runTask(store().set(DocumentStore::documentPath({"users", "A", "notes", odd}), {{"x", 1}}));
        QVERIFY(runTask(store().get(DocumentStore::documentPath({"users", "A", "notes", odd}))));
        QVERIFY(cloud.emu->idsIn(cloud.project, QStringLiteral("users/A/notes")).contains(odd));
    }

    void listPagesThroughACollection()
    {
        USE_REAL_STORE(cloud);
        for (int i = 0; i < 5; ++i)
            cloud.putPlain(QStringLiteral("users/A/notes/n%1").arg(i), {{"i", i}});
        // A document in a subcollection of n0 does not show up in the listing of notes.
        cloud.putPlain("users/A/notes/n0/sub/s", {{"deep", true}});
        // listPage returns one page and a token for the next; with 5 documents and pages of 2
        // there is more to read.
        const DocumentPage first = runTask(store().listPage("users/A/notes", 2));
        QCOMPARE(first.documents.size(), 2);
        QVERIFY(!first.nextPageToken.isEmpty());
        // list follows the tokens through pages of 2, 2 and 1 and ends with n4.
        const QList<Document> all = runTask(store().list("users/A/notes", 2));
        QCOMPARE(all.size(), 5);
        QCOMPARE(all.last().fields["i"].toLongLong(), 4);
        // A collection with no documents lists as an empty list.
        QVERIFY(runTask(store().list("users/A/empty")).isEmpty());
    }

    // A page of long documents over the answer cap is asked for again, smaller, until it fits; a single
    // document over the cap still fails.
    void listShrinksPagesOverTheAnswerCap()
    {
        USE_REAL_STORE(cloud);
        for (int i = 0; i < 7; ++i)
            cloud.putPlain(QStringLiteral("users/A/notes/n%1").arg(i), {{"text", QString(20000, QChar('a' + i))}});
        // Under a 50,000-byte cap a page holds two such documents but not three, so the default
        // page size has to shrink.
        store().setPageReplyCapForTesting(50000);
        const QList<Document> all = runTask(store().list("users/A/notes"));
        QCOMPARE(all.size(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(all[i].fields["text"].toString(), QString(20000, QChar('a' + i)));

        // At 15,000 bytes not even one document fits, so shrinking cannot help and the list fails.
        store().setPageReplyCapForTesting(15000);
        QCOMPARE(errorCode([]() -> QCoro::Task<void> {
                     const QString collection("users/A/notes");
                     co_await store().list(collection);
                 }()),
                 QStringLiteral("resource-exhausted"));
    }

    // Each write of a batch stands alone: a failed precondition fails that write, the others land with
    // their masks, server times and preconditions.
    void batchWritesLandOneByOne()
    {
        USE_REAL_STORE(cloud);
        cloud.putPlain("users/A/notes/stale", {{"title", "cloud"}});
        cloud.putPlain("users/A/notes/kept", {{"title", "old"}, {"keep", "me"}});
        // Both versions are read before stale is written again, so stale's version is out of date
        // and kept's is current.
        const DocTimestamp staleVersion = runTask(store().get("users/A/notes/stale"))->updateTime;
        const DocTimestamp keptVersion = runTask(store().get("users/A/notes/kept"))->updateTime;
        cloud.putPlain("users/A/notes/stale", {{"title", "other device"}});
        const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000 - 1000000;
        const QVariantMap stamped{{"title", "new"}, {"synced_at", DocumentStore::serverTimestamp()}};
        // Four merges with different preconditions in one batch, each getting its own outcome in
        // the same order.
        const QList<WriteOutcome> out = runTask(store().batchWrite({
            DocumentWrite::merge("users/A/notes/stale", stamped, Precondition::updatedAt(staleVersion)),
            DocumentWrite::merge("users/A/notes/kept", stamped, Precondition::updatedAt(keptVersion)),
            DocumentWrite::merge("users/A/notes/fresh", stamped, Precondition::mustNotExist()),
            DocumentWrite::merge("users/A/notes/taken", stamped, Precondition::mustExist()),
        }));
        QCOMPARE(out.size(), 4);
        QCOMPARE(out[0].code, QStringLiteral("failed-precondition"));
        // The message starts with the code in brackets.
        QVERIFY(out[0].message.startsWith(QStringLiteral("[document_store/failed-precondition] ")));
        QVERIFY(out[1].landed());
        QVERIFY(out[2].landed());
        // mustExist on a document that was never written.
        QCOMPARE(out[3].code, QStringLiteral("not-found"));
        QCOMPARE(cloud.plain("users/A/notes/stale")["title"].toString(), QStringLiteral("other device"));
        const QVariantMap kept = cloud.plain("users/A/notes/kept");
        QCOMPARE(kept["title"].toString(), QStringLiteral("new"));
        QCOMPARE(kept["keep"].toString(), QStringLiteral("me"));
        QCOMPARE(kept["synced_at"].metaType(), QMetaType::fromType<DocTimestamp>());
        QVERIFY(kept["synced_at"].value<DocTimestamp>().toEpochUs() > before);
        // The outcome's update time matches the one the store now reports for the document.
        QCOMPARE(runTask(store().get("users/A/notes/kept"))->updateTime, out[1].updateTime);
        QVERIFY(cloud.has("users/A/notes/fresh"));
        QVERIFY(!cloud.has("users/A/notes/taken"));

        // Another account's document: refused, and nothing of it written.
        const QList<WriteOutcome> denied
            = runTask(store().batchWrite({DocumentWrite::merge("users/B/notes/x", {{"a", 1}}),
                                          DocumentWrite::merge("users/A/notes/y", {{"a", 1}})}));
        QCOMPARE(denied[0].code, QStringLiteral("permission-denied"));
        QVERIFY(!cloud.has("users/B/notes/x"));
    }

    // Requests hold at most 500 writes, stay under the byte budget and write a document once each.
    void batchesSplitByCountBytesAndDocument_data()
    {
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("documents"); // written in turn
        QTest::addColumn<int>("requests");
        // 500 writes fit in one request, the most it holds.
        QTest::newRow("small, within one request") << 500 << 10 << 500 << 1;
        // 1001 writes need three requests: 500, 500 and 1.
        QTest::newRow("over 500 writes") << 1001 << 10 << 1001 << 3;
        // 25 writes of 900,000 characters go over the byte budget of one request, so they are
        // spread over three.
        QTest::newRow("over the byte budget") << 25 << 900000 << 25 << 3;
        // Four writes alternate n0, n1, n0, n1; a document is written once per request, so the
        // second pair goes in a second request.
        QTest::newRow("one document twice") << 4 << 10 << 2 << 2;
    }
    void batchesSplitByCountBytesAndDocument()
    {
        QFETCH(int, writes);
        QFETCH(int, textLength);
        QFETCH(int, documents);
        QFETCH(int, requests);
        QList<DocumentWrite> batch;
        for (int i = 0; i < writes; ++i)
            batch.append(DocumentWrite::merge(QStringLiteral("users/A/notes/n%1").arg(i % documents),
                                              {{"text", QString(textLength, 'x')}, {"i", i}}));
        const QList<WriteOutcome> out = runTask(store().batchWrite(batch));
        QCOMPARE(out.size(), writes);
        for (const WriteOutcome &o : out)
            QVERIFY2(o.landed(), qPrintable(o.message));
        QCOMPARE(m_cloud->kinds().count(QStringLiteral("commit")), requests);
        // Each document exists once however often it was written.
        QCOMPARE(m_cloud->idsIn("users/A/notes").size(), documents);
        // The last write of a document is the one that stays.
        QCOMPARE(m_cloud->plain("users/A/notes/n0")["i"].toLongLong(), (writes - 1) / documents * documents);
    }

    // A write refused alone fails only itself: the commits are halved until it stands alone. A request that
    // fails for all its writes, or an answer without one result per write, fails every write of it.
    void batchWriteOutcomesPerWrite()
    {
        // The fake refuses writes to b with INVALID_ARGUMENT, so every commit holding b is
        // refused.
        m_cloud->failWrites.insert("users/A/notes/b", "INVALID_ARGUMENT");
        const QList<DocumentWrite> batch{DocumentWrite::merge("users/A/notes/a", {{"x", 1}}),
                                         DocumentWrite::merge("users/A/notes/b", {{"x", 1}}),
                                         DocumentWrite::merge("users/A/notes/c", {{"x", 1}})};
        QList<WriteOutcome> out = runTask(store().batchWrite(batch));
        QVERIFY(out[0].landed() && out[2].landed());
        QCOMPARE(out[1].code, QStringLiteral("invalid-argument"));
        QVERIFY(m_cloud->has("users/A/notes/a") && m_cloud->has("users/A/notes/c"));
        QVERIFY(!m_cloud->has("users/A/notes/b"));
        // abc refused, a, bc refused, b refused, c.
        QCOMPARE(m_cloud->kinds().count(QStringLiteral("commit")), 5);

        m_cloud->calls.clear();
        // A 503 on the commit fails the request as a whole, so all three writes share the error
        // and no split is tried: one call.
        m_cloud->addFault({.match = "commit", .status = 503});
        out = runTask(store().batchWrite(batch));
        for (const WriteOutcome &o : out)
            QCOMPARE(o.code, QStringLiteral("unavailable"));
        QCOMPARE(m_cloud->calls.size(), 1);

        int asked = 0;
        // The handler answers each request with one write result for three writes; the mismatch
        // fails all three as internal with no retry.
        m_cloud->addHandler(QStringLiteral("/projects/"), [&asked](const HttpRequest &) {
            ++asked;
            return HttpResponse::json(QJsonObject{{"writeResults", QJsonArray{QJsonObject{}}}});
        });
        out = runTask(store().batchWrite(batch));
        QCOMPARE(out.size(), 3);
        for (const WriteOutcome &o : out)
            QCOMPARE(o.code, QStringLiteral("internal"));
        QCOMPARE(asked, 1);
    }

    // A check that refuses stops whatever has not gone out yet: the halves of a batch split for one write's
    // refusal, and a transaction's commit. Its exception reaches the caller, not one write's outcome.
    void aRefusingCheckSendsNothingMore()
    {
        // A type of its own, so the check's exception can be told apart from a store error.
        struct Refused : std::runtime_error
        {
            using std::runtime_error::runtime_error;
        };
        m_cloud->failWrites.insert("users/A/notes/b", "INVALID_ARGUMENT");
        const QList<DocumentWrite> batch{DocumentWrite::merge("users/A/notes/a", {{"x", 1}}),
                                         DocumentWrite::merge("users/A/notes/b", {{"x", 1}}),
                                         DocumentWrite::merge("users/A/notes/c", {{"x", 1}})};
        int checks = 0;
        // The first check passes, so the commit of a, b and c goes out and is refused for b; the
        // check before the halves then throws.
        const WriteCheck refusesAfterTheFirst = [&checks] {
            if (++checks > 1)
                throw Refused("signed out");
        };
        QVERIFY_THROWS_EXCEPTION(Refused, runTask(store().batchWrite(batch, refusesAfterTheFirst)));
        QCOMPARE(m_cloud->kinds(), QStringList{QStringLiteral("commit")});
        // Nothing is written: the one commit sent was refused whole and the halves never left.
        QCOMPARE(m_cloud->idsIn("users/A/notes"), QStringList());

        m_cloud->calls.clear();
        // Although this check throws on every call, the begin and the read still go out; only the
        // commit is stopped and the transaction rolled back. 5 is the number of attempts.
        QVERIFY_THROWS_EXCEPTION(Refused,
                                 runTask(store().runTransaction(
                                     [](DocumentTransaction &tx) -> QCoro::Task<void> {
                                         const QString path("users/A/meta/counter");
                                         co_await tx.get(path);
                                         tx.merge(path, {{"n", 1}});
                                     },
                                     5, [] { throw Refused("signed out"); })));
        QCOMPARE(m_cloud->kinds(), (QStringList{"beginTransaction", "batchGet", "rollback"}));
        QVERIFY(!m_cloud->has("users/A/meta/counter"));
    }

    // A server that takes less in one request than the store packs (the store emulator: 4 MiB) refuses a
    // commit for its size: it is halved until it goes through, and later commits are packed smaller from
    // the start. A write too large to go alone fails by itself.
    void commitsRefusedForTheirSizeAreHalved()
    {
        // The fake now refuses requests over the emulator's size limit.
        m_cloud->requestLimit = FakeCloud::emulatorRequestLimit();
        QList<DocumentWrite> batch;
        for (int i = 0; i < 12; ++i)
            batch.append(DocumentWrite::merge(QStringLiteral("users/A/notes/n%1").arg(i),
                                              {{"text", QString(900000, QLatin1Char('x'))}}));
        QList<WriteOutcome> out = runTask(store().batchWrite(batch));
        for (const WriteOutcome &o : out)
            QVERIFY2(o.landed(), qPrintable(o.message));
        QCOMPARE(m_cloud->idsIn("users/A/notes").size(), 12);
        // Ten writes refused, five refused, two, three; five refused, two, three; then the last two.
        QCOMPARE(m_cloud->kinds().count(QStringLiteral("tooLarge")), 3);
        QCOMPARE(m_cloud->kinds().count(QStringLiteral("commit")), 5);

        m_cloud->calls.clear();
        // The same batch again is packed smaller from the start: no refusal and six commits.
        out = runTask(store().batchWrite(batch));
        QCOMPARE(m_cloud->kinds().count(QStringLiteral("tooLarge")), 0);
        QCOMPARE(m_cloud->kinds().count(QStringLiteral("commit")), 6);

        // With a 500,000-byte limit the 600,000-character write cannot go even alone, while its
        // neighbours can.
        m_cloud->requestLimit.bytes = 500000;
        const QList<DocumentWrite> mixed{
            DocumentWrite::merge("users/A/notes/a", {{"text", QString(100000, QLatin1Char('a'))}}),
            DocumentWrite::merge("users/A/notes/big", {{"text", QString(600000, QLatin1Char('b'))}}),
            DocumentWrite::merge("users/A/notes/c", {{"text", QString(100000, QLatin1Char('c'))}})};
        out = runTask(store().batchWrite(mixed));
        QVERIFY(out[0].landed() && out[2].landed());
        // The server's size message is carried into that write's outcome.
        QCOMPARE(out[1].code, QStringLiteral("resource-exhausted"));
        QVERIFY2(out[1].message.contains(QStringLiteral("gRPC message exceeds maximum size")),
                 qPrintable(out[1].message));
        QVERIFY(m_cloud->has("users/A/notes/a") && m_cloud->has("users/A/notes/c"));
        QCOMPARE(m_cloud->plain("users/A/notes/c")["text"].toString().size(), 100000);
    }

    void queriesFollowTheServiceRules()
    {
        USE_REAL_STORE(cloud);
        const DocTimestamp t = DocTimestamp::fromEpochUs(1000000);
        cloud.putPlain("users/A/notes/a", {{"rank", 3}, {"kind", "x"}});
        cloud.putPlain("users/A/notes/b", {{"rank", 1.5}, {"kind", "x"}});
        cloud.putPlain("users/A/notes/c", {{"kind", "x"}}); // no rank: left out by orderBy
        cloud.putPlain("users/A/notes/d", {{"rank", "text"}, {"kind", "x"}});
        cloud.putPlain("users/A/notes/e", {{"rank", QVariant::fromValue(t)}, {"kind", "y"}});
        cloud.putPlain("users/A/notes/f", {{"rank", QVariant::fromValue(nullptr)}, {"kind", "x"}});
        // Turns a result into its document ids in order.
        auto ids = [](const QList<Document> &docs) {
            QStringList out;
            for (const Document &d : docs)
                out.append(d.id());
            return out;
        };
        // Type order: null < number < timestamp < string.
        QCOMPARE(ids(runTask(store().runQuery("users/A", StructuredQuery("notes").orderBy("rank")))),
                 (QStringList{"f", "b", "a", "e", "d"}));
        // Descending with a limit of 2 gives the two last in type order: the string d, then the
        // timestamp e.
        QCOMPARE(ids(runTask(store().runQuery("users/A", StructuredQuery("notes").orderBy("rank", true).limit(2)))),
                 (QStringList{"d", "e"}));
        // A range filter matches only values of its own type.
        QCOMPARE(ids(runTask(store().runQuery(
                     "users/A",
                     StructuredQuery("notes").where("rank", StructuredQuery::Op::GreaterThan, 0).orderBy("rank")))),
                 (QStringList{"b", "a"}));
        // Besides a (3), the documents with no rank (c) or a null rank (f) do not match the
        // not-equal filter; e is of kind y.
        QCOMPARE(ids(runTask(store().runQuery("users/A",
                                              StructuredQuery("notes")
                                                  .where("kind", StructuredQuery::Op::Equal, "x")
                                                  .where("rank", StructuredQuery::Op::NotEqual, 3)
                                                  .orderBy("rank")))),
                 (QStringList{"b", "d"}));
        // startAfter(1.5) resumes past b in rank order, so f and b are skipped.
        QCOMPARE(ids(runTask(store().runQuery("users/A", StructuredQuery("notes").orderBy("rank").startAfter({1.5})))),
                 (QStringList{"a", "e", "d"}));
        // A collection with no documents gives an empty result, not an error.
        QVERIFY(runTask(store().runQuery("users/A", StructuredQuery("nothing"))).isEmpty());
        QCOMPARE(errorCode([]() -> QCoro::Task<void> {
                     const QString parent("users/B");
                     const StructuredQuery query(QStringLiteral("notes"));
                     co_await store().runQuery(parent, query);
                 }()),
                 QStringLiteral("permission-denied"));
    }

    // A transaction reads and writes on the real store; a write from elsewhere to a document it has read
    // waits for it and is refused, and what the transaction wrote stands.
    void transactionReadsAndWrites()
    {
        USE_REAL_STORE(cloud);
        cloud.putPlain("users/A/meta/counter", {{"n", 1}});
        int runs = 0;
        bool sawMissing = false;
        // Set inside the body; holds the answer to the outside write.
        CloudEmulators::Reply outside;
        runTask(store().runTransaction([&](DocumentTransaction &tx) -> QCoro::Task<void> {
            ++runs;
            const QString path("users/A/meta/counter"), missing("users/A/meta/none");
            const std::optional<Document> doc = co_await tx.get(path);
            sawMissing = !(co_await tx.get(missing));
            // An outside write as owner to the document the transaction has read; it waits for the
            // transaction and comes back ABORTED, as checked below.
            outside = cloudEmulators->send("PATCH", cloudEmulators->documentUrl(cloud.project, path),
                                           {{"fields", QJsonObject{{"n", QJsonObject{{"integerValue", "100"}}}}}},
                                           QStringLiteral("owner"));
            // 1 read plus 1 gives 2; the body runs once, so the outside 100 never lands.
            tx.merge(path, {{"n", doc->fields["n"].toLongLong() + 1}});
        }));
        QCOMPARE(runs, 1);
        QVERIFY(sawMissing);
        QCOMPARE(outside.json["error"].toObject()["status"].toString(), QStringLiteral("ABORTED"));
        QCOMPARE(cloud.plain("users/A/meta/counter")["n"].toLongLong(), 2);

        // Refused inside: rolled back, nothing written.
        QCOMPARE(errorCode(store().runTransaction([](DocumentTransaction &tx) -> QCoro::Task<void> {
                     const QString path("users/B/meta/x");
                     co_await tx.get(path);
                     tx.merge("users/A/meta/counter", {{"n", 0}});
                 })),
                 QStringLiteral("permission-denied"));
        QCOMPARE(cloud.plain("users/A/meta/counter")["n"].toLongLong(), 2);
    }

    // A note over the store's document size limit fails alike on the real store and on the fake.
    void oversizedDocumentIsRefused()
    {
        // 1,048,577 characters, one more than 1 MiB, puts the note over the document size limit.
        const QVariantMap note{{"transcript", QString(1048577, QLatin1Char('x'))}};
        // First on the fake, where init pointed the deployment, then on the emulator, which must
        // give the same code.
        const QString code = errorCode(store().set("users/A/notes/big", note));
        QCOMPARE(code, QStringLiteral("invalid-argument"));
        QVERIFY(!m_cloud->has("users/A/notes/big"));
        USE_REAL_STORE(cloud);
        QCOMPARE(errorCode(store().set("users/A/notes/big", note)), code);
        QVERIFY(!cloud.has("users/A/notes/big"));
    }

    // Aborts injected on the fake: the body runs again; a store that never stops aborting is given up on.
    void transactionRetriesWhenAborted()
    {
        m_cloud->putPlain("users/A/meta/counter", {{"n", 1}});
        // The fake aborts the next commit once, so the body runs a second time before it commits.
        m_cloud->abortTransactionCommits = 1;
        int runs = 0;
        runTask(store().runTransaction([&runs](DocumentTransaction &tx) -> QCoro::Task<void> {
            ++runs;
            const QString path("users/A/meta/counter");
            const std::optional<Document> doc = co_await tx.get(path);
            tx.merge("users/A/meta/counter", {{"n", doc->fields["n"].toLongLong() + 1}});
        }));
        QCOMPARE(runs, 2);
        QCOMPARE(m_cloud->plain("users/A/meta/counter")["n"].toLongLong(), 2);

        // A document changed behind the transaction's back: the service aborts, the body reads it again.
        runs = 0;
        // During the first run, between its read and its commit, the counter becomes 10; the
        // second run reads 10 and writes 11.
        m_cloud->beforeCommit = [this, &runs] {
            if (runs == 1)
                m_cloud->putPlain("users/A/meta/counter", {{"n", 10}});
        };
        runTask(store().runTransaction([&runs](DocumentTransaction &tx) -> QCoro::Task<void> {
            ++runs;
            const QString path("users/A/meta/counter");
            const std::optional<Document> doc = co_await tx.get(path);
            tx.merge("users/A/meta/counter", {{"n", doc->fields["n"].toLongLong() + 1}});
        }));
        QCOMPARE(runs, 2);
        QCOMPARE(m_cloud->plain("users/A/meta/counter")["n"].toLongLong(), 11);
        m_cloud->beforeCommit = nullptr;
        // The transaction's reads went out as batchGet.
        QVERIFY(m_cloud->kinds().contains(QStringLiteral("batchGet")));

        // Aborted every time: gives up after the attempts; another failure rolls back at once.
        m_cloud->abortTransactionCommits = 100;
        runs = 0;
        // With 3 attempts and every commit aborted, the body runs three times and the task fails
        // with aborted.
        QCOMPARE(errorCode(store().runTransaction(
                     [&runs](DocumentTransaction &tx) -> QCoro::Task<void> {
                         ++runs;
                         tx.merge("users/A/meta/counter", {{"n", 0}});
                         co_return;
                     },
                     3)),
                 QStringLiteral("aborted"));
        QCOMPARE(runs, 3);
        m_cloud->abortTransactionCommits = 0;
        m_cloud->calls.clear();
        // A permission error is not an abort: no retry, just begin, read and rollback, and the
        // counter keeps 11.
        QCOMPARE(errorCode(store().runTransaction([](DocumentTransaction &tx) -> QCoro::Task<void> {
                     const QString path("users/B/meta/x");
                     co_await tx.get(path);
                 })),
                 QStringLiteral("permission-denied"));
        QCOMPARE(m_cloud->kinds(), (QStringList{"beginTransaction", "batchGet", "rollback"}));
        QCOMPARE(m_cloud->plain("users/A/meta/counter")["n"].toLongLong(), 11);
    }

    // The container disposes the store while a task still runs on it: the task ends "cancelled" without
    // touching the store that is gone.
    void storeClosedUnderARunningTask_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("transaction body waiting") << true;
        QTest::newRow("reply on its way") << false;
    }
    void storeClosedUnderARunningTask()
    {
        QFETCH(bool, inTransaction);
        m_cloud->putPlain("users/A/meta/counter", {{"n", 1}});
        // A 200 ms delay keeps the merge's reply on its way when the clients are reset at 50 ms.
        if (!inTransaction)
            m_cloud->delayMs = 200;
        QCoro::Task<void> work = inTransaction
            ? store().runTransaction([](DocumentTransaction &tx) -> QCoro::Task<void> {
                  const QString path("users/A/meta/counter");
                  co_await tx.get(path);
                  // The body is still sleeping at 50 ms, when the store is disposed.
                  co_await QCoro::sleepFor(std::chrono::milliseconds(150));
              })
            : store().merge("users/A/meta/counter", {{"n", 2}});
        QString code;
        bool ended = false;
        // The watcher owns the task and records its code and its end; it starts at once and runs
        // on while the test waits.
        auto watching = [](QCoro::Task<void> task, QString *code, bool *ended) -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (const DocumentStoreException &e) {
                *code = e.code();
            }
            *ended = true;
        }(std::move(work), &code, &ended);
        QTest::qWait(50);
        // Disposes of the store while the task still runs on it.
        g_clients.reset();
        QTRY_VERIFY(ended);
        QCOMPARE(code, QStringLiteral("cancelled"));
        // A request already sent may land; a transaction never commits once its store is gone.
        QCOMPARE(m_cloud->plain("users/A/meta/counter")["n"].toLongLong(), inTransaction ? 1 : 2);
    }

    void faultsBecomeErrors()
    {
        // skip = 1 lets the first commit through and fails the second with 503; the third merge
        // goes through.
        m_cloud->addFault({.match = "commit", .skip = 1, .status = 503});
        runTask(store().merge("users/A/x/1", {{"a", 1}}));
        QCOMPARE(errorCode(store().merge("users/A/x/1", {{"a", 2}})), QStringLiteral("unavailable"));
        runTask(store().merge("users/A/x/1", {{"a", 3}}));
        QCOMPARE(m_cloud->plain("users/A/x/1")["a"].toLongLong(), 3);

        // The fake refuses connections, so the get fails with unavailable.
        m_cloud->setRefusing(true);
        try {
            runTask(store().get("users/A/x/1"));
            QFAIL("no error");
        } catch (const DocumentStoreException &e) {
            QCOMPARE(e.code(), QStringLiteral("unavailable"));
            // Neither the token nor the address reaches an error text.
            QVERIFY(!QString::fromUtf8(e.what()).contains("test-id-token"));
            QVERIFY(!QString::fromUtf8(e.what()).contains("127.0.0.1"));
        }
        m_cloud->setRefusing(false);
        // Once the fake accepts again, the same client works.
        QVERIFY(runTask(store().get("users/A/x/1")));
    }
};

QTEST_MAIN(DocumentStoreTest)
#include "document_store_test.moc"
