/*
 * Checks that the demo note loader builds a note from a per-language document in the store, and
 * gives the built-in sample when the document is missing, wrongly typed or cannot be fetched. Each
 * test gets a fresh fake cloud and provider container from init, and cleanup drops the container
 * before the fake cloud. Tests that need the store's real behaviour use the cloud emulators, point
 * the deployment at a new emulator project and seed it with an English document. The load helper
 * runs the loader's coroutine to its end through runTask and returns the note.
 */
#include "cloud_emulators.h"
#include "config/cloud_providers.h"
#include "coro_test.h"
#include "fake_cloud.h"
#include "log_capture.h"
#include "services/demo_note_loader.h"
#include "services/document_store.h"

#include <QTest>

#include <limits>

using namespace norvel;
using namespace norvel::test;

class DemoNoteLoaderTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeCloud> m_cloud;
    // Recreated in init so each test reads through new clients, and reset in cleanup before the
    // fake cloud they were pointed at.
    std::unique_ptr<ProviderContainer> m_clients;

    // Builds a loader over the container's document store and waits for its load task to finish.
    // The lambda holds a raw pointer to the store, so the container must outlive the call; it
    // does, since m_clients lives until cleanup.
    MeetingNote load(const QString &code)
    {
        DocumentStore *store = &m_clients->read(documentStoreProvider);
        DemoNoteLoader loader([store]() -> DocumentStore & { return *store; });
        return runTask(loader.load(code));
    }

private slots:
    void init()
    {
        m_cloud = std::make_unique<FakeCloud>();
        // Points the deployment at the fake cloud before the new container exists, so clients read
        // from it talk to the fake.
        m_cloud->pointDeploymentHere();
        m_clients = std::make_unique<ProviderContainer>();
    }
    void cleanup()
    {
        // The container goes first so no client outlives the fake cloud it talks to.
        m_clients.reset();
        m_cloud.reset();
    }

    // The real store emulator, read signed out as the loader does; an English document with a title.
#define USE_REAL_STORE_WITH_ENGLISH(emu, project)                                                                      \
    REQUIRE_CLOUD_EMULATORS(emu);                                                                                      \
    const QString project = emu->newProject();                                                                         \
    emu->pointDeploymentAt(project);                                                                                   \
    emu->putPlain(project, QStringLiteral("config/demo_notes/languages/en"), {{"title", "English title"}})

    void missingDocumentGivesTheSampleQuietly()
    {
        // Only the English document exists, so asking for Japanese finds nothing.
        USE_REAL_STORE_WITH_ENGLISH(emu, project);
        LogCapture log;
        const MeetingNote n = load(QStringLiteral("ja"));
        QCOMPARE(n, DemoNoteLoader::builtInSample());
        QCOMPARE(n.category(), QStringLiteral("standup"));
        QCOMPARE(n.points().size(), 11);
        QCOMPARE(n.participants().size(), 4);
        QCOMPARE(n.tags().size(), 7);
        QCOMPARE(n.durationSeconds(), std::optional<double>(480.0));
        // Paragraphs are separated by a blank line; the sample has 11 of them.
        QCOMPARE(n.transcript().split(QStringLiteral("\n\n")).size(), 11);
        QSet<QString> types;
        for (const MeetingPoint &p : n.points())
            types.insert(p.type);
        QCOMPARE(types.size(), 4);
        // The sample is not a stored note: it has no id, no creation date and is not processing.
        QVERIFY(!n.id() && !n.createdDate() && !n.processing());
        // A missing document is an expected case, so no [Demo] line is logged, unlike the failures
        // in wronglyTypedFieldOrFailureGivesTheSample.
        QVERIFY(!log.contains(QStringLiteral("[Demo]")));
    }

    void automaticDetectionReadsEnglish()
    {
        USE_REAL_STORE_WITH_ENGLISH(emu, project);
        // An empty code asks for automatic detection, which here resolves to the English document
        // seeded above.
        QCOMPARE(load(QString()).title(), std::optional<QString>(QStringLiteral("English title")));
    }

    void documentFieldsFillTheNote()
    {
        REQUIRE_CLOUD_EMULATORS(emu);
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        // The points hold one entry without a type and one without text, to show the defaults each
        // gets.
        emu->putPlain(project, QStringLiteral("config/demo_notes/languages/en"),
                      {{"title", "Cloud title"},
                       {"duration_seconds", qint64(600)},
                       {"points", QVariantList{QVariantMap{{"text", "no type"}}, QVariantMap{{"type", "action"}}}}});
        const MeetingNote n = load(QStringLiteral("en"));
        QCOMPARE(n.title(), std::optional<QString>(QStringLiteral("Cloud title")));
        QCOMPARE(n.durationSeconds(), std::optional<double>(600.0));
        // A point with no type becomes "discussion"; a point with no text gets an empty string.
        QCOMPARE(n.points(),
                 (QList<MeetingPoint>{{QStringLiteral("discussion"), QStringLiteral("no type")},
                                      {QStringLiteral("action"), QString()}}));
        // Fields the document lacks, like the transcript, are taken from the built-in sample.
        QCOMPARE(n.transcript(), DemoNoteLoader::builtInSample().transcript());
    }

    // A length no recording has (negative, infinite, NaN, beyond a 64-bit count of seconds) reads as an
    // absent one, as in a synced note; the rest of the document is still used.
    void impossibleDurationReadsAsAbsent_data()
    {
        QTest::addColumn<QVariant>("duration");
        QTest::addColumn<double>("expected");
        // 480 is the sample's duration: an impossible length counts as absent and is then filled
        // from the sample, like any missing field.
        QTest::newRow("smallest 64-bit integer") << QVariant(std::numeric_limits<qint64>::min()) << 480.0;
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << 480.0;
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << 480.0;
        QTest::newRow("negative") << QVariant(-1.0) << 480.0;
        // 1e19 seconds is past qint64's largest value, about 9.22e18.
        QTest::newRow("beyond 64-bit seconds") << QVariant(1e19) << 480.0;
        // A real fractional length is kept as it is, not rounded.
        QTest::newRow("a real length") << QVariant(42.6) << 42.6;
    }
    void impossibleDurationReadsAsAbsent()
    {
        QFETCH(QVariant, duration);
        QFETCH(double, expected);
        // fromDocument is called directly, with no store, so these rows need neither emulator nor
        // fake cloud.
        const MeetingNote n = DemoNoteLoader::fromDocument({{"title", "Cloud title"}, {"duration_seconds", duration}});
        QCOMPARE(n.durationSeconds(), std::optional<double>(expected));
        QCOMPARE(n.title(), std::optional<QString>(QStringLiteral("Cloud title")));
    }

    void wronglyTypedFieldOrFailureGivesTheSample_data()
    {
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<int>("status");
        // With status 0 the fake answers normally, so the first two rows fail on a field's type
        // alone; the last makes the fetch itself fail with 503.
        QTest::newRow("number title") << QVariantMap{{"title", qint64(3)}} << 0;
        QTest::newRow("tag not text") << QVariantMap{{"tags", QVariantList{true}}} << 0;
        QTest::newRow("offline") << QVariantMap{{"title", "x"}} << 503;
    }
    void wronglyTypedFieldOrFailureGivesTheSample()
    {
        QFETCH(QVariantMap, fields);
        QFETCH(int, status);
        m_cloud->putPlain(QStringLiteral("config/demo_notes/languages/fr"), fields);
        m_cloud->failStatus = status;
        LogCapture log;
        QCOMPARE(load(QStringLiteral("fr")), DemoNoteLoader::builtInSample());
        // Unlike a missing document, a wrongly typed field and a failed fetch are both logged,
        // with the language code.
        QVERIFY(log.contains(QStringLiteral("[Demo] Firestore fetch failed (fr): ")));
    }
};

QTEST_MAIN(DemoNoteLoaderTest)
#include "demo_note_loader_test.moc"
