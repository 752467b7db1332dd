#include "coro_test.h"
#include "data/repositories/note_file_store.h"
#include "fake_cloud.h"
#include "log_capture.h"
#include "services/cloud_auth.h"
#include "services/document_store.h"
#include "services/firestore_sync_service.h"
#include "services/sync_payload_estimator.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace norvel;
using namespace norvel::test;

namespace {
const QString kUid = QStringLiteral("U1");

void signIn(const QString &uid)
{
    CloudAuth::instance().setSession(CloudUser{uid, {}, {}, {}}, QStringLiteral("test-id-token.") + uid, {},
                                     std::numeric_limits<qint64>::max());
}

FirestoreSyncService makeService(int *stamps = nullptr)
{
    FirestoreSyncService::Collaborators with;
    with.store = []() -> DocumentStore & { return DocumentStore::instance(); };
    with.uid = []() -> std::optional<QString> {
        const auto u = CloudAuth::instance().currentUser();
        return u ? std::optional<QString>(u->uid) : std::nullopt;
    };
    with.appVersion = []() -> QCoro::Task<QString> { co_return QStringLiteral("1.2.0+7"); };
    with.stampVersion = [stamps] {
        if (stamps)
            ++*stamps;
    };
    return FirestoreSyncService(with);
}

NoteVariant variant(const QString &text)
{
    NoteVariant v;
    v.transcript = text;
    v.title = text + QStringLiteral(" title");
    return v;
}

MeetingNote note(const QString &id, const QString &transcript = QStringLiteral("hello"))
{
    return MeetingNote({.id = id,
                        .transcript = transcript,
                        .title = QStringLiteral("T ") + id,
                        .createdDate = DateTime::utc(2026, 3, 1, 9),
                        .updatedDate = DateTime::utc(2026, 3, 1, 9)});
}

QString notePath(const QString &id)
{
    return QStringLiteral("users/") + kUid + QStringLiteral("/notes/") + id;
}

// A note whose estimate is exactly `bytes` (one ASCII transcript, no title).
MeetingNote noteOfSize(const QString &id, qint64 bytes)
{
    return MeetingNote({.id = id, .transcript = QString(bytes, QLatin1Char('a'))});
}
} // namespace

class FirestoreSyncServiceTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeCloud> m_cloud;

private slots:
    void init()
    {
        m_cloud = std::make_unique<FakeCloud>();
        m_cloud->pointDeploymentHere();
        signIn(kUid);
    }
    void cleanup()
    {
        CloudAuth::instance().signOut();
        m_cloud.reset();
    }

    void uploadWritesTheDocumentWithFilteredLanguages()
    {
        MeetingNote n
            = note(QStringLiteral("n1"))
                  .copyWith({
                      .localAudioPath = std::optional<QString>(QStringLiteral("/rec/a.m4a")),
                      .transcriptsByLang = OrderedMap<QString>{{QStringLiteral("fr"), QStringLiteral("bonjour")},
                                                               {QStringLiteral("de"), QStringLiteral("hallo")}},
                      .variantsByLang = OrderedMap<NoteVariant>{{QStringLiteral("fr"), variant(QStringLiteral("fr"))},
                                                                {QStringLiteral("de"), variant(QStringLiteral("de"))}},
                  });
        const MeetingNote localOnly = note(QStringLiteral("local")).copyWith({.localOnly = true});
        const MeetingNote empty = MeetingNote({.id = QStringLiteral("empty"), .transcript = QStringLiteral("  ")});
        int stamps = 0;
        FirestoreSyncService sync = makeService(&stamps);
        const auto result
            = runTask(sync.uploadNotes({n, localOnly, empty}, {QStringLiteral("__source__"), QStringLiteral("fr")}));
        QCOMPARE(result.written, 1);
        QCOMPARE(result.refusal, FirestoreSyncService::Refusal::None);
        QCOMPARE(stamps, 1);
        QCOMPARE(m_cloud->idsIn(QStringLiteral("users/U1/notes")), QStringList{QStringLiteral("n1")});

        const QVariantMap doc = m_cloud->plain(notePath(QStringLiteral("n1")));
        QStringList keys = doc.keys();
        keys.sort();
        QStringList expected{"id",
                             "transcript",
                             "title",
                             "summary",
                             "points",
                             "participants",
                             "tags",
                             "category",
                             "duration_seconds",
                             "recorded_at",
                             "starred",
                             "pinned",
                             "audio_url",
                             "created_date",
                             "updated_date",
                             "synced_at",
                             "device_id",
                             "variants_by_lang",
                             "transcripts_by_lang",
                             "app_version"};
        expected.sort();
        QCOMPARE(keys, expected);
        QVERIFY(doc.value("synced_at").canConvert<DocTimestamp>());
        QCOMPARE(doc.value("synced_at").metaType(), QMetaType::fromType<DocTimestamp>());
        QCOMPARE(doc.value("variants_by_lang").toMap().keys(), QStringList{"fr"});
        QCOMPARE(doc.value("transcripts_by_lang").toMap().keys(), QStringList{"fr"});
        QCOMPARE(doc.value("app_version").toString(), QStringLiteral("1.2.0+7"));
        QVERIFY(doc.value("device_id").toString().startsWith(QStringLiteral("linux_")));
        QCOMPARE(doc.value("updated_date").toString(), QStringLiteral("2026-03-01T09:00:00.000Z"));

        // Only the source afterwards: the empty filtered maps name nothing, so the cloud keeps fr.
        runTask(sync.uploadNotes({n}, {QStringLiteral("__source__")}));
        const QVariantMap again = m_cloud->plain(notePath(QStringLiteral("n1")));
        QCOMPARE(again.value("variants_by_lang").toMap().keys(), QStringList{"fr"});
        QCOMPARE(again.value("transcripts_by_lang").toMap().value("fr").toString(), QStringLiteral("bonjour"));
    }

    void uploadRefusals()
    {
        FirestoreSyncService sync = makeService();
        LogCapture log;
        auto r = runTask(sync.uploadNotes({note(QStringLiteral("n1"))}, {QStringLiteral("fr")}));
        QCOMPARE(r.written, 0);
        QCOMPARE(r.refusal, FirestoreSyncService::Refusal::SourceMissing);

        const int before = m_cloud->calls.size();
        r = runTask(
            sync.uploadNotes({noteOfSize(QStringLiteral("big"), SyncPayloadEstimator::syncPayloadHardCapBytes)}));
        QCOMPARE(r.refusal, FirestoreSyncService::Refusal::OverCap);
        QCOMPARE(r.estimate, SyncPayloadEstimator::syncPayloadHardCapBytes);
        QCOMPARE(m_cloud->calls.size(), before); // no write request at all
        QVERIFY(log.contains(QStringLiteral("[Sync] Upload refused: payload 20.0 MB exceeds hard cap 20.0 MB")));

        r = runTask(
            sync.uploadNotes({noteOfSize(QStringLiteral("big"), SyncPayloadEstimator::syncPayloadHardCapBytes - 1)}));
        QCOMPARE(r.refusal, FirestoreSyncService::Refusal::None);
        // Under the cap it is sent; the store refuses a document over its 1 MiB like any other failed write.
        QCOMPARE(r.written, 0);
        QCOMPARE(r.failed, 1);

        CloudAuth::instance().signOut();
        r = runTask(sync.uploadNotes({note(QStringLiteral("n2"))}));
        QCOMPARE(r.refusal, FirestoreSyncService::Refusal::SignedOut);
        QVERIFY(runTask(sync.fetchNotes()).isEmpty());
    }

    void oneFailedWriteIsCountedAndTheRestGoOn()
    {
        m_cloud->addFault({.match = QStringLiteral("commit"), .status = 500});
        FirestoreSyncService sync = makeService();
        const auto r = runTask(sync.uploadNotes({note(QStringLiteral("a")), note(QStringLiteral("b"))}));
        QCOMPARE(r.written, 1);
        QCOMPARE(r.failed, 1);
        QVERIFY(m_cloud->has(notePath(QStringLiteral("b"))));
    }

    void fetchDropsDeviceOnlyKeysAndReadsTimestamps()
    {
        m_cloud->putPlain(notePath(QStringLiteral("x")),
                          {{"transcript", "cloud text"},
                           {"title", "From elsewhere"},
                           {"created_date", QVariant::fromValue(DocTimestamp::fromEpochUs(1772874902000000))},
                           {"updated_date", "2026-03-07T10:15:02.000+01:00"},
                           {"duration_seconds", qint64(600)},
                           {"localAudioPath", "/home/other/rec.m4a"},
                           {"processing", true},
                           {"deleted_at", "2026-03-07T09:00:00Z"},
                           {"ai_tier", "pro"},
                           {"synced_at", QVariant::fromValue(DocTimestamp::fromEpochUs(1))},
                           {"device_id", "macOS_1"}});
        m_cloud->putPlain(notePath(QStringLiteral("broken")), {{"title", "no transcript"}});
        FirestoreSyncService sync = makeService();
        LogCapture log;
        const QList<MeetingNote> notes = runTask(sync.fetchNotes());
        QCOMPARE(notes.size(), 1);
        const MeetingNote &n = notes.first();
        QCOMPARE(n.id(), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(n.createdDate()->toEpochUs(), qint64(1772874902000000));
        QCOMPARE(n.updatedDate()->toEpochUs(), qint64(1772874902000000));
        QCOMPARE(n.durationSeconds(), std::optional<double>(600.0));
        QVERIFY(!n.localAudioPath());
        QVERIFY(!n.processing());
        QVERIFY(!n.deletedAt());
        QVERIFY(!n.aiTier());
        QVERIFY(log.contains(QStringLiteral("[Sync] DROPPED note broken due to parse error: ")));
        QVERIFY(log.contains(QStringLiteral("[Sync] Parsed 1 notes from Firestore (1 DROPPED)")));
    }

    // A cloud copy may carry any double, and other writers may send an integer as a JSON number. A
    // duration that is no finite number, is negative or exceeds any whole count of seconds reads as none
    // (a view would otherwise round it to an integer out of range), and the note file saved after the
    // fetch loads again with every note unchanged.
    void outOfRangeDurationReadsAsNone_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::newRow("Infinity") << QByteArray(R"({"doubleValue":"Infinity"})");
        QTest::newRow("-Infinity") << QByteArray(R"({"doubleValue":"-Infinity"})");
        QTest::newRow("NaN") << QByteArray(R"({"doubleValue":"NaN"})");
        QTest::newRow("integer number 1e19") << QByteArray(R"({"integerValue":1e19})");
        QTest::newRow("integer text beyond 64 bits") << QByteArray(R"({"integerValue":"99999999999999999999"})");
        QTest::newRow("largest integer") << QByteArray(R"({"integerValue":"9223372036854775807"})");
        QTest::newRow("1e300") << QByteArray(R"({"doubleValue":1e300})");
        QTest::newRow("negative") << QByteArray(R"({"doubleValue":-5})");
        QTest::newRow("negative integer") << QByteArray(R"({"integerValue":"-3"})");
    }
    void outOfRangeDurationReadsAsNone()
    {
        QFETCH(QByteArray, typed);
        m_cloud->putPlain(notePath(QStringLiteral("x")), {{"transcript", "cloud text"}, {"duration_seconds", 1.0}});
        m_cloud->documents[notePath(QStringLiteral("x"))].fields.insert(QStringLiteral("duration_seconds"),
                                                                        QJsonDocument::fromJson(typed).object());
        m_cloud->putPlain(notePath(QStringLiteral("y")), {{"transcript", "other"}, {"duration_seconds", 600.5}});
        FirestoreSyncService sync = makeService();
        const QList<MeetingNote> notes = runTask(sync.fetchNotes());
        QCOMPARE(notes.size(), 2);
        const MeetingNote &x = notes[0].id() == QStringLiteral("x") ? notes[0] : notes[1];
        const MeetingNote &y = notes[0].id() == QStringLiteral("x") ? notes[1] : notes[0];
        QCOMPARE(x.transcript(), QStringLiteral("cloud text"));
        QVERIFY(!x.durationSeconds());
        QCOMPARE(y.durationSeconds(), std::optional<double>(600.5));

        QTemporaryDir dir;
        const NoteFileStore file(dir.path());
        file.ensureFolder();
        file.write(notes);
        const std::optional<QList<MeetingNote>> loaded = file.load();
        QVERIFY(loaded);
        QCOMPARE(*loaded, notes);
    }

    void merge_data()
    {
        QTest::addColumn<QString>("localDate"); // "" for none
        QTest::addColumn<QString>("remoteDate");
        QTest::addColumn<bool>("remoteWins");
        QTest::newRow("remote 1 µs newer") << "2026-03-01T09:00:00.000000Z"
                                           << "2026-03-01T09:00:00.000001Z" << true;
        QTest::newRow("equal") << "2026-03-01T09:00:00Z"
                               << "2026-03-01T09:00:00Z" << false;
        QTest::newRow("remote older") << "2026-03-01T09:00:00.000001Z"
                                      << "2026-03-01T09:00:00Z" << false;
        // Compared as instants: the same moment written with an offset is not newer.
        QTest::newRow("other zone, same instant") << "2026-03-01T09:00:00Z"
                                                  << "2026-03-01T10:00:00+01:00" << false;
        QTest::newRow("other zone, later instant") << "2026-03-01T09:00:00Z"
                                                   << "2026-03-01T08:30:00-01:00" << true;
        QTest::newRow("local without date") << ""
                                            << "2000-01-02T00:00:00Z" << true;
    }
    void merge()
    {
        QFETCH(QString, localDate);
        QFETCH(QString, remoteDate);
        QFETCH(bool, remoteWins);
        const auto date = [](const QString &t) { return t.isEmpty() ? std::nullopt : DateTime::parse(t); };
        const MeetingNote local
            = MeetingNote({.id = QStringLiteral("n"),
                           .transcript = QStringLiteral("local"),
                           .localAudioPath = QStringLiteral("/rec/n.m4a"),
                           .processing = true,
                           .variantsByLang = {{QStringLiteral("ja"), variant(QStringLiteral("ja"))}},
                           .updatedDate = date(localDate)});
        const MeetingNote remote
            = MeetingNote({.id = QStringLiteral("n"),
                           .transcript = QStringLiteral("remote"),
                           .variantsByLang = {{QStringLiteral("fr"), variant(QStringLiteral("fr"))}},
                           .updatedDate = date(remoteDate)});
        const MeetingNote other = note(QStringLiteral("first"));
        const MeetingNote cloudOnly = note(QStringLiteral("cloud"));
        const QList<MeetingNote> merged = FirestoreSyncService::mergeNotes({other, local}, {cloudOnly, remote});
        QCOMPARE(merged.size(), 3);
        QCOMPARE(merged[0], other);
        QCOMPARE(merged[2], cloudOnly);
        const MeetingNote &m = merged[1];
        QCOMPARE(m.transcript(), remoteWins ? QStringLiteral("remote") : QStringLiteral("local"));
        QCOMPARE(m.localAudioPath(), std::optional<QString>(QStringLiteral("/rec/n.m4a")));
        QVERIFY(m.processing());
        QVERIFY(m.variantsByLang().contains(QStringLiteral("ja")));
        QCOMPARE(m.variantsByLang().contains(QStringLiteral("fr")), remoteWins);
    }

    void deleteNoteRemovesTheCloudCopy()
    {
        m_cloud->putPlain(notePath(QStringLiteral("gone")), {{"transcript", "x"}});
        FirestoreSyncService sync = makeService();
        runTask(sync.deleteNote(QStringLiteral("gone")));
        QVERIFY(!m_cloud->has(notePath(QStringLiteral("gone"))));
        CloudAuth::instance().signOut();
        runTask(sync.deleteNote(QStringLiteral("other"))); // nothing, no failure
    }
};

QTEST_MAIN(FirestoreSyncServiceTest)
#include "firestore_sync_service_test.moc"
