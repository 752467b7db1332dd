/*
 * Tests FirestoreSyncService against FakeCloud: uploading notes as documents under
 * users/<uid>/notes, refusing or skipping uploads, fetching and parsing cloud copies, merging
 * local and cloud lists, and deleting. init gives every test a new fake cloud with the deployment
 * pointed at it and a fresh provider container signed in as U1. makeService wires the service to
 * that container's store and auth through Collaborators callbacks, with a fixed app version and an
 * optional counter of version stamps. Most checks read the fake's stored documents and its log of
 * request kinds (commit, get, fault) to see which writes were sent and which landed.
 */
#include "config/cloud_providers.h"
#include "coro_test.h"
#include "data/repositories/note_file_store.h"
#include "fake_cloud.h"
#include "log_capture.h"
#include "services/cloud_auth.h"
#include "services/document_store.h"
#include "services/firestore_sync_service.h"
#include "services/note_cloud_document.h"
#include "services/sync_payload_estimator.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <limits>
#include <utility>

using namespace norvel;
using namespace norvel::test;

namespace {
// Every test signs in as this user, so notePath builds paths under its folder.
const QString kUid = QStringLiteral("U1");

// The cloud clients of the test under way.
std::unique_ptr<ProviderContainer> g_clients;

CloudAuth &auth()
{
    // Reads the auth client from the current test's container, so it is valid only between init
    // and cleanup.
    return g_clients->read(cloudAuthProvider);
}

void signIn(const QString &uid)
{
    // Session for uid with a test-id-token.<uid> token and the largest expiry, so it never runs
    // out during a test.
    auth().setSession(CloudUser{uid, {}, {}, {}}, QStringLiteral("test-id-token.") + uid, {},
                      std::numeric_limits<qint64>::max());
}

FirestoreSyncService makeService(int *stamps = nullptr)
{
    // The callbacks capture raw pointers into g_clients, so a service must not outlive the test's
    // container.
    DocumentStore *store = &g_clients->read(documentStoreProvider);
    const CloudAuth *signedIn = &auth();
    FirestoreSyncService::Collaborators with;
    with.store = [store]() -> DocumentStore & { return *store; };
    // The uid is read on every call, so a later signOut makes the same service see no user.
    with.uid = [signedIn]() -> std::optional<QString> {
        const auto u = signedIn->currentUser();
        return u ? std::optional<QString>(u->uid) : std::nullopt;
    };
    with.appVersion = []() -> QCoro::Task<QString> { co_return QStringLiteral("1.2.0+7"); };
    // Counts each stamp call when a counter is given; the version and the write check passed in
    // are ignored.
    with.stampVersion = [stamps](QString, WriteCheck) {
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
    // Created and updated at the same fixed UTC instant. The cloud copies in the tests are dated
    // just before, at or after this instant.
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
        // The deployment is pointed at the fake before the container is built, and signIn needs
        // the container, so the order matters.
        m_cloud = std::make_unique<FakeCloud>();
        m_cloud->pointDeploymentHere();
        g_clients = std::make_unique<ProviderContainer>();
        signIn(kUid);
    }
    void cleanup()
    {
        // Clients are dropped before the cloud they were pointed at.
        g_clients.reset();
        m_cloud.reset();
    }

    void uploadWritesTheDocumentWithFilteredLanguages()
    {
        // n1 has a local audio path and fr and de versions. The local-only note and the
        // blank-transcript note are expected to be skipped.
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
        // The languages asked for are the source and fr, so only fr of the two extra languages is
        // written.
        const auto result
            = runTask(sync.syncNotes({n, localOnly, empty}, {QStringLiteral("__source__"), QStringLiteral("fr")}))
                  .upload;
        // Only n1 is written, and the version stamp runs once for it.
        QCOMPARE(result.written, 1);
        QCOMPARE(result.refusal, FirestoreSyncService::Refusal::None);
        QCOMPARE(stamps, 1);
        QCOMPARE(m_cloud->idsIn(QStringLiteral("users/U1/notes")), QStringList{QStringLiteral("n1")});

        const QVariantMap doc = m_cloud->plain(notePath(QStringLiteral("n1")));
        QStringList keys = doc.keys();
        keys.sort();
        // Exactly these twenty keys are expected. They are compared after sorting, because
        // QVariantMap returns its keys in order.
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
        // synced_at is stored as a DocTimestamp value, while updated_date is ISO text with
        // milliseconds and Z.
        QVERIFY(doc.value("synced_at").canConvert<DocTimestamp>());
        QCOMPARE(doc.value("synced_at").metaType(), QMetaType::fromType<DocTimestamp>());
        QCOMPARE(doc.value("variants_by_lang").toMap().keys(), QStringList{"fr"});
        QCOMPARE(doc.value("transcripts_by_lang").toMap().keys(), QStringList{"fr"});
        QCOMPARE(doc.value("app_version").toString(), QStringLiteral("1.2.0+7"));
        // Expected to begin with linux_, so the test assumes a Linux host.
        QVERIFY(doc.value("device_id").toString().startsWith(QStringLiteral("linux_")));
        QCOMPARE(doc.value("updated_date").toString(), QStringLiteral("2026-03-01T09:00:00.000Z"));

        // German asked for afterwards: only the language the cloud lacks is added, fr stays.
        QCOMPARE(runTask(sync.syncNotes({n}, {QStringLiteral("__source__"), QStringLiteral("de")})).upload.written, 1);
        // de is merged in, and fr from the first write stays.
        QCOMPARE(m_cloud->plain(notePath(QStringLiteral("n1"))).value("variants_by_lang").toMap().keys(),
                 (QStringList{"de", "fr"}));
        // Nothing changed since: nothing is written.
        const int batches = m_cloud->kinds().count(QStringLiteral("commit"));
        QCOMPARE(runTask(sync.syncNotes({n}, {QStringLiteral("__source__"), QStringLiteral("fr")})).upload.written, 0);
        QCOMPARE(m_cloud->kinds().count(QStringLiteral("commit")), batches);
        const QVariantMap again = m_cloud->plain(notePath(QStringLiteral("n1")));
        // The earlier fr transcript is still in the cloud after the sync that wrote nothing.
        QCOMPARE(again.value("transcripts_by_lang").toMap().value("fr").toString(), QStringLiteral("bonjour"));
    }

    void uploadRefusals()
    {
        FirestoreSyncService sync = makeService();
        LogCapture log;
        // Asking only for fr, without __source__, is refused as SourceMissing and writes nothing.
        auto r = runTask(sync.syncNotes({note(QStringLiteral("n1"))}, {QStringLiteral("fr")})).upload;
        QCOMPARE(r.written, 0);
        QCOMPARE(r.refusal, FirestoreSyncService::Refusal::SourceMissing);

        // A note whose estimate equals the hard cap is refused, so the estimate must be strictly
        // below the cap. The estimate is reported back.
        r = runTask(sync.syncNotes({noteOfSize(QStringLiteral("big"), SyncPayloadEstimator::syncPayloadHardCapBytes)}))
                .upload;
        QCOMPARE(r.refusal, FirestoreSyncService::Refusal::OverCap);
        QCOMPARE(r.estimate, SyncPayloadEstimator::syncPayloadHardCapBytes);
        QCOMPARE(m_cloud->kinds().count(QStringLiteral("commit")), 0); // no write request at all
        QVERIFY(log.contains(QStringLiteral("[Sync] Upload refused: payload 20.0 MB exceeds hard cap 20.0 MB")));

        // One byte under the cap clears the refusal check.
        r = runTask(
                sync.syncNotes({noteOfSize(QStringLiteral("big"), SyncPayloadEstimator::syncPayloadHardCapBytes - 1)}))
                .upload;
        QCOMPARE(r.refusal, FirestoreSyncService::Refusal::None);
        // Under the cap, but over what one document holds: left out before the store is asked.
        QCOMPARE(r.written, 0);
        QCOMPARE(r.failed, 0);
        QCOMPARE(r.tooLarge.size(), 1);

        // Signed out, the upload is refused but the sync still returns the local note in merged,
        // with nothing fetched.
        auth().signOut();
        const auto out = runTask(sync.syncNotes({note(QStringLiteral("n2"))}));
        QCOMPARE(out.upload.refusal, FirestoreSyncService::Refusal::SignedOut);
        QCOMPARE(out.fetched, 0);
        QCOMPARE(out.merged.size(), 1);
    }

    // The notes go in one request; a write the store refuses alone, or a request refused as a whole,
    // counts its notes as failed and leaves the others written.
    void failedWritesAreCountedAndTheRestGoOn_data()
    {
        QTest::addColumn<QString>("refusedStatus"); // of note b's write alone
        QTest::addColumn<int>("requestStatus"); // of every request
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("requests"); // write requests: the three notes go together
        QTest::addColumn<QString>("logged");
        // abc refused, a, bc refused, b refused, c.
        QTest::newRow("one write refused")
            << "INVALID_ARGUMENT" << 0 << 2 << 5 << "[Sync] ERROR uploading note b: [document_store/invalid-argument]";
        // A 503 on every commit fails the single request that holds all three notes, so one
        // request is counted and note a's error is among those logged.
        QTest::newRow("request unavailable")
            << "" << 503 << 0 << 1 << "[Sync] ERROR uploading note a: [document_store/unavailable]";
    }
    void failedWritesAreCountedAndTheRestGoOn()
    {
        QFETCH(QString, refusedStatus);
        QFETCH(int, requestStatus);
        QFETCH(int, written);
        QFETCH(int, requests);
        QFETCH(QString, logged);
        // failWrites refuses only b's write inside commits that otherwise go through. A fault with
        // times -1 makes every commit request fail with the status.
        if (!refusedStatus.isEmpty())
            m_cloud->failWrites.insert(notePath(QStringLiteral("b")), refusedStatus);
        if (requestStatus)
            m_cloud->addFault({.match = QStringLiteral("commit"), .times = -1, .status = requestStatus});
        FirestoreSyncService sync = makeService();
        LogCapture log;
        const auto r
            = runTask(sync.syncNotes({note(QStringLiteral("a")), note(QStringLiteral("b")), note(QStringLiteral("c"))}))
                  .upload;
        QCOMPARE(r.written, written);
        QCOMPARE(r.failed, 3 - written);
        QVERIFY2(log.contains(logged), qPrintable(logged));
        // Summing both kinds counts every write request sent, whether it went through or was
        // faulted.
        QCOMPARE(m_cloud->kinds().count(QStringLiteral("commit")) + m_cloud->kinds().count(QStringLiteral("fault")),
                 requests);
        QCOMPARE(m_cloud->has(notePath(QStringLiteral("a"))), written > 0);
        QVERIFY(!m_cloud->has(notePath(QStringLiteral("b"))));
        QCOMPARE(m_cloud->has(notePath(QStringLiteral("c"))), written > 0);
        // Refused writes are not taken for another device's change: no note is read again.
        QVERIFY(!m_cloud->kinds().contains(QStringLiteral("get")));
    }

    // A note is written only when the cloud has none, an older copy, or lacks a language asked for.
    void writesOnlyWhatTheCloudLacks_data()
    {
        QTest::addColumn<QString>("cloudDate"); // "" for no cloud copy
        QTest::addColumn<bool>("cloudHasFrench");
        QTest::addColumn<bool>("askFrench");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("inCloud"); // the transcript afterwards
        QTest::addColumn<QString>("merged");
        // Equal dates keep the local copy on this device and the cloud's copy in the cloud.
        QTest::newRow("no cloud copy") << "" << false << false << true << "local"
                                       << "local";
        QTest::newRow("cloud older") << "2026-03-01T08:59:59Z" << true << false << true << "local"
                                     << "local";
        // Same date: nothing is written, the cloud keeps its transcript, and on this device the
        // local copy stays.
        QTest::newRow("cloud same") << "2026-03-01T09:00:00Z" << true << true << false << "cloud"
                                    << "local";
        QTest::newRow("cloud newer") << "2026-03-01T09:00:01Z" << true << true << false << "cloud"
                                     << "cloud";
        // Same date, but the cloud lacks the fr asked for, so the note is written and the local
        // transcript replaces the cloud one.
        QTest::newRow("cloud same, lacks French asked for")
            << "2026-03-01T09:00:00Z" << false << true << true << "local"
            << "local";
        QTest::newRow("cloud same, lacks French not asked for")
            << "2026-03-01T09:00:00Z" << false << false << false << "cloud"
            << "local";
        // The cloud's newer fields stay; only the French version is added.
        QTest::newRow("cloud newer, lacks French asked for")
            << "2026-03-01T09:00:01Z" << false << true << true << "cloud"
            << "cloud";
    }
    void writesOnlyWhatTheCloudLacks()
    {
        QFETCH(QString, cloudDate);
        QFETCH(bool, cloudHasFrench);
        QFETCH(bool, askFrench);
        QFETCH(bool, written);
        QFETCH(QString, inCloud);
        QFETCH(QString, merged);
        const MeetingNote local = note(QStringLiteral("n"), QStringLiteral("local"))
                                      .copyWith({.variantsByLang = OrderedMap<NoteVariant>{
                                                     {QStringLiteral("fr"), variant(QStringLiteral("fr"))}}});
        // When the row has a date, the cloud copy holds only a transcript, the date as text and,
        // optionally, a French version.
        if (!cloudDate.isEmpty()) {
            QVariantMap doc{{"transcript", "cloud"}, {"updated_date", cloudDate}};
            if (cloudHasFrench)
                doc.insert("variants_by_lang", QVariantMap{{"fr", QVariantMap{{"transcript", "fr cloud"}}}});
            m_cloud->putPlain(notePath(QStringLiteral("n")), doc);
        }
        FirestoreSyncService sync = makeService();
        // __source__ is always asked for; fr only in the rows that ask for it.
        QStringList langs{QStringLiteral("__source__")};
        if (askFrench)
            langs.append(QStringLiteral("fr"));
        const auto r = runTask(sync.syncNotes({local}, langs));
        QCOMPARE(r.upload.written, written ? 1 : 0);
        // A write is one commit request, and rows that write nothing send none.
        QCOMPARE(m_cloud->kinds().count(QStringLiteral("commit")), written ? 1 : 0);
        const QVariantMap doc = m_cloud->plain(notePath(QStringLiteral("n")));
        QCOMPARE(doc.value("transcript").toString(), inCloud);
        QCOMPARE(r.merged.size(), 1);
        QCOMPARE(r.merged.first().transcript(), merged);
        // When fr is asked for, it must be in the cloud afterwards, whether it was there already
        // or was just added.
        if (askFrench)
            QVERIFY(doc.value("variants_by_lang").toMap().contains(QStringLiteral("fr")));
    }

    // Another device writes the note between this sync's fetch and its write: the write does not go
    // through, and the note is decided again on the copy that is there now.
    void aCloudCopyChangedAfterTheFetchIsDecidedAgain_data()
    {
        QTest::addColumn<QString>("otherDate");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<int>("written");
        // A later edit from the other device wins when the note is decided again, so n is not
        // written. An earlier edit still loses to the local note, which is then written.
        QTest::newRow("a later edit") << "2026-03-01T10:00:00Z"
                                      << "other device" << 0;
        QTest::newRow("an earlier edit") << "2026-03-01T08:30:00Z"
                                         << "local" << 1;
    }
    void aCloudCopyChangedAfterTheFetchIsDecidedAgain()
    {
        QFETCH(QString, otherDate);
        QFETCH(QString, transcript);
        QFETCH(int, written);
        const QString path = notePath(QStringLiteral("n"));
        // The cloud copy is an hour older than the local note, so the first decision is to write.
        m_cloud->putPlain(path, {{"transcript", "cloud"}, {"updated_date", "2026-03-01T08:00:00Z"}});
        bool once = false;
        // Only on the first commit, another device's copy replaces the fetched one. std::exchange
        // returns the old flag and sets it, so later commits pass untouched.
        m_cloud->beforeCommit = [&] {
            if (!std::exchange(once, true))
                m_cloud->putPlain(path, {{"transcript", "other device"}, {"updated_date", otherDate}});
        };
        FirestoreSyncService sync = makeService();
        // Another note in the same batch lands the first time and is not sent again.
        const auto r = runTask(
            sync.syncNotes({note(QStringLiteral("n"), QStringLiteral("local")), note(QStringLiteral("other"))}));
        // other always lands; n lands only when the second decision still favours the local copy.
        QCOMPARE(r.upload.written, written + 1);
        QCOMPARE(r.upload.failed, 0);
        QCOMPARE(m_cloud->plain(path).value("transcript").toString(), transcript);
        QCOMPARE(r.merged.first().transcript(), transcript);
        QVERIFY(m_cloud->has(notePath(QStringLiteral("other"))));
        QStringList landed;
        // Collects, in order, the paths of commits that succeeded: other first, then n if it was
        // sent again.
        for (const FakeCloud::Call &c : m_cloud->calls) {
            if (c.kind == QStringLiteral("commit") && c.status == 200)
                landed.append(c.path);
        }
        QStringList expected{notePath(QStringLiteral("other"))};
        if (written)
            expected.append(notePath(QStringLiteral("n")));
        QCOMPARE(landed, expected);
        // A get shows that the changed note was read again before the second decision.
        QVERIFY(m_cloud->kinds().contains(QStringLiteral("get")));
    }

    // A note over the store's document limit is left out and named; the others are written.
    void aNoteOverTheDocumentLimitIsLeftOut()
    {
        // With this transcript size and title, the written document exceeds one document's limit,
        // as the next check confirms, while the sync is not refused as a whole.
        const MeetingNote big
            = noteOfSize(QStringLiteral("big"), 1153434).copyWith({.title = QStringLiteral("Offsite")});
        // Precondition: the built document does not fit, so the result below tests the skipping,
        // not the chosen size.
        QVERIFY(!SyncPayloadEstimator::fitsInOneDocument(
            notePath(QStringLiteral("big")),
            NoteCloudDocument::write(big, {QStringLiteral("__source__")}, QStringLiteral("d"), {})));
        FirestoreSyncService sync = makeService();
        const auto r = runTask(sync.syncNotes({big, note(QStringLiteral("small"))})).upload;
        QCOMPARE(r.written, 1);
        QCOMPARE(r.failed, 0);
        QCOMPARE(r.tooLarge.size(), 1);
        // tooLarge carries the note's id and title; the note is neither written nor counted as
        // failed.
        QCOMPARE(r.tooLarge.first().id, QStringLiteral("big"));
        QCOMPARE(r.tooLarge.first().title, std::optional<QString>(QStringLiteral("Offsite")));
        QVERIFY(!m_cloud->has(notePath(QStringLiteral("big"))));
        QVERIFY(m_cloud->has(notePath(QStringLiteral("small"))));
    }

    // The store's counting at its limits: one byte more than a document holds, or than one value holds.
    void documentLimit_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("fits");
        QTest::newRow("at the limit") << 0 << true;
        QTest::newRow("one byte over") << 1 << false;
    }
    void documentLimit()
    {
        QFETCH(int, extra);
        QFETCH(bool, fits);
        const QString path = QStringLiteral("users/u/notes/n");
        // name: "users" 6 + "u" 2 + "notes" 6 + "n" 2 + 16; document 32; field "a" 2 and "b" 2, strings + 1.
        const qint64 fixed = 6 + 2 + 6 + 2 + 16 + 32 + 2 + 1 + 2 + 1;
        // room is what the two values may take. a gets room minus one full value plus extra, and b
        // exactly one value's limit, so the total is the document limit plus extra.
        const qint64 room = SyncPayloadEstimator::documentLimitBytes - fixed;
        const QVariantMap doc{{"a", QString(int(room - SyncPayloadEstimator::valueLimitBytes + extra), 'x')},
                              {"b", QString(int(SyncPayloadEstimator::valueLimitBytes), 'y')}};
        // documentBytes must count exactly: with extra 0 the document reaches the limit and fits,
        // and with 1 it is over.
        QCOMPARE(SyncPayloadEstimator::documentBytes(path, doc), SyncPayloadEstimator::documentLimitBytes + extra);
        QCOMPARE(SyncPayloadEstimator::fitsInOneDocument(path, doc), fits);
        // A single string of valueLimitBytes + extra: a value at its own limit fits, and one byte
        // more does not.
        const QVariantMap oneValue{{"a", QString(int(SyncPayloadEstimator::valueLimitBytes + extra), 'z')}};
        QCOMPARE(SyncPayloadEstimator::fitsInOneDocument(path, oneValue), fits);
    }

    void fetchDropsDeviceOnlyKeysAndReadsTimestamps()
    {
        // A cloud copy carrying device-only and bookkeeping keys. created_date is a timestamp and
        // updated_date is text with an offset, and both are expected to read as the same instant.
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
        // A document with no transcript fails to parse; it is dropped and logged, and the fetch
        // goes on.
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
        // Device-only fields of the cloud copy are not taken over: the audio path, processing,
        // deleted_at and ai_tier all read as unset.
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
        // The note is stored normally, then its duration field is replaced by the row's raw typed
        // JSON, so the parser sees exactly that value.
        m_cloud->putPlain(notePath(QStringLiteral("x")), {{"transcript", "cloud text"}, {"duration_seconds", 1.0}});
        m_cloud->documents[notePath(QStringLiteral("x"))].fields.insert(QStringLiteral("duration_seconds"),
                                                                        QJsonDocument::fromJson(typed).object());
        // y's fractional duration must survive, so ordinary doubles are not dropped.
        m_cloud->putPlain(notePath(QStringLiteral("y")), {{"transcript", "other"}, {"duration_seconds", 600.5}});
        FirestoreSyncService sync = makeService();
        const QList<MeetingNote> notes = runTask(sync.fetchNotes());
        QCOMPARE(notes.size(), 2);
        // The fetch order is not assumed; the notes are picked out by id.
        const MeetingNote &x = notes[0].id() == QStringLiteral("x") ? notes[0] : notes[1];
        const MeetingNote &y = notes[0].id() == QStringLiteral("x") ? notes[1] : notes[0];
        QCOMPARE(x.transcript(), QStringLiteral("cloud text"));
        QVERIFY(!x.durationSeconds());
        QCOMPARE(y.durationSeconds(), std::optional<double>(600.5));

        // Round trip through the note file: saving and then loading must give back equal notes,
        // including x with no duration.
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
        // Microseconds count: a remote date 1 µs later wins.
        QTest::newRow("remote 1 µs newer") << "2026-03-01T09:00:00.000000Z"
                                           << "2026-03-01T09:00:00.000001Z" << true;
        // Equal instants keep the local copy.
        QTest::newRow("equal") << "2026-03-01T09:00:00Z"
                               << "2026-03-01T09:00:00Z" << false;
        QTest::newRow("remote older") << "2026-03-01T09:00:00.000001Z"
                                      << "2026-03-01T09:00:00Z" << false;
        // Compared as instants: the same moment written with an offset is not newer.
        QTest::newRow("other zone, same instant") << "2026-03-01T09:00:00Z"
                                                  << "2026-03-01T10:00:00+01:00" << false;
        QTest::newRow("other zone, later instant") << "2026-03-01T09:00:00Z"
                                                   << "2026-03-01T08:30:00-01:00" << true;
        // A local note with no update date loses to any dated remote copy.
        QTest::newRow("local without date") << ""
                                            << "2000-01-02T00:00:00Z" << true;
    }
    void merge()
    {
        QFETCH(QString, localDate);
        QFETCH(QString, remoteDate);
        QFETCH(bool, remoteWins);
        // Empty text means no date; other text is parsed, and parsing may also give none.
        const auto date = [](const QString &t) { return t.isEmpty() ? std::nullopt : DateTime::parse(t); };
        // local carries device state (audio path, processing), a ja version, an AI tier and detail
        // level 0. remote has only a transcript, an fr version and a date.
        const MeetingNote local
            = MeetingNote({.id = QStringLiteral("n"),
                           .transcript = QStringLiteral("local"),
                           .localAudioPath = QStringLiteral("/rec/n.m4a"),
                           .processing = true,
                           .variantsByLang = {{QStringLiteral("ja"), variant(QStringLiteral("ja"))}},
                           .aiTier = QStringLiteral("cloud"),
                           .generatedDetailLevel = 0,
                           .updatedDate = date(localDate)});
        const MeetingNote remote
            = MeetingNote({.id = QStringLiteral("n"),
                           .transcript = QStringLiteral("remote"),
                           .variantsByLang = {{QStringLiteral("fr"), variant(QStringLiteral("fr"))}},
                           .updatedDate = date(remoteDate)});
        const MeetingNote other = note(QStringLiteral("first"));
        const MeetingNote cloudOnly = note(QStringLiteral("cloud"));
        // The result follows the local list's order, with the cloud-only note after it.
        const QList<MeetingNote> merged = FirestoreSyncService::mergeNotes({other, local}, {cloudOnly, remote});
        QCOMPARE(merged.size(), 3);
        QCOMPARE(merged[0], other);
        QCOMPARE(merged[2], cloudOnly);
        const MeetingNote &m = merged[1];
        QCOMPARE(m.transcript(), remoteWins ? QStringLiteral("remote") : QStringLiteral("local"));
        // Whichever copy wins, the local audio path and the processing flag stay. ja is kept in
        // both cases, and fr only when remote wins.
        QCOMPARE(m.localAudioPath(), std::optional<QString>(QStringLiteral("/rec/n.m4a")));
        QVERIFY(m.processing());
        QVERIFY(m.variantsByLang().contains(QStringLiteral("ja")));
        QCOMPARE(m.variantsByLang().contains(QStringLiteral("fr")), remoteWins);
        // The rest belongs to the copy that won: a summary never shows under the other copy's level.
        QCOMPARE(m.generatedDetailLevel(), remoteWins ? 2 : 0);
        QCOMPARE(m.aiTier(), remoteWins ? std::nullopt : std::optional<QString>(QStringLiteral("cloud")));
    }

    void deleteNoteRemovesTheCloudCopy()
    {
        m_cloud->putPlain(notePath(QStringLiteral("gone")), {{"transcript", "x"}});
        FirestoreSyncService sync = makeService();
        runTask(sync.deleteNote(QStringLiteral("gone")));
        QVERIFY(!m_cloud->has(notePath(QStringLiteral("gone"))));
        // Signed out, the service's uid callback returns none.
        auth().signOut();
        runTask(sync.deleteNote(QStringLiteral("other"))); // nothing, no failure
    }
};

QTEST_MAIN(FirestoreSyncServiceTest)
#include "firestore_sync_service_test.moc"
