/*
 * Checks that the sync fails, and leaves the device's notes as they were, when the cloud's listing
 * of a user's notes comes back broken. For each data row, a handler on the notes collection path
 * replaces the normal 40-note listing with one of nine faults. The test then signs in, creates two
 * local notes, takes a snapshot of the repository and starts the coordinator's sync. It waits up
 * to a minute for the outcome, then checks the error text, the error state, the unset last-sync
 * time, and that the notes reloaded from disk equal the snapshot. init and cleanup give every row
 * a new home directory, in-memory secure store, account fixture and provider container, and
 * release them in reverse order.
 */
#include "cloud_account_fixture.h"
#include "config/sync_providers.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "services/app_version_service.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Each value picks how the handler below damages the listing reply; the data rows carry it as an
// int and the handler casts it back.
enum Fault {
    CutBody,
    NotJson,
    WrongShape,
    ArrayForObject,
    HugeBody,
    HugeUnannounced,
    EndlessBody,
    RepeatedToken,
    EndlessTokens
};

// A page of the notes collection as the service sends it.
QJsonObject notesPage(const QString &root, int count, const QString &nextToken = {})
{
    // Documents are named cloud0 to cloud{count-1} under uidA's notes, each with a 200-character
    // transcript; for example, count 3 gives cloud0, cloud1 and cloud2.
    QJsonArray docs;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("cloud%1").arg(i);
        docs.append(
            QJsonObject{{"name", root + "/users/uidA/notes/" + id},
                        {"fields",
                         QJsonObject{{"id", QJsonObject{{"stringValue", id}}},
                                     {"transcript", QJsonObject{{"stringValue", QString(200, QLatin1Char('t'))}}},
                                     {"updated_date", QJsonObject{{"stringValue", "2999-01-01T00:00:00.000Z"}}}}},
                        {"createTime", "2026-01-01T00:00:00.000000Z"},
                        {"updateTime", "2026-01-01T00:00:00.000000Z"}});
    }
    QJsonObject page{{"documents", docs}};
    // The token is added only when non-empty, so the default empty token marks the page as the
    // last one.
    if (!nextToken.isEmpty())
        page.insert("nextPageToken", nextToken);
    return page;
}

} // namespace

// Broken answers to the sync's listing of the cloud notes: each is an error, in bounded time and memory,
// and the device's notes stay exactly as they were.
class SyncReplyFaultsTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    // Created fresh in init and released in cleanup; the container is reset first so providers end
    // while the store and fake cloud still exist.
    std::unique_ptr<MemorySecureStoreGuard> m_prefs;
    std::unique_ptr<CloudAccountFixture> m_account;
    std::unique_ptr<ProviderContainer> m_c;
    // Counts runs so that each test row gets its own numbered home subdirectory.
    int m_run = 0;

private Q_SLOTS:
    void init()
    {
        // Set before the container is built, so every provider made afterwards uses this row's
        // home, and files left by one row cannot show up in the next.
        qputenv("NORVEL_HOME_OVERRIDE", (m_home.path() + "/" + QString::number(++m_run)).toUtf8());
        m_prefs = std::make_unique<MemorySecureStoreGuard>();
        m_account = std::make_unique<CloudAccountFixture>();
        m_account->identity.addAccount("a@example.test", "secret-A1", "uidA");
        // Fixes the app's version at 1.0.2 build 5 for the whole run; cleanup puts the reader back
        // to nullptr because the service is a process-wide instance.
        AppVersionService::instance().setPackageInfoReaderForTesting([] {
            return AppVersionService::PackageInfo{QStringLiteral("1.0.2"), QStringLiteral("5")};
        });
        m_c = std::make_unique<ProviderContainer>();
        m_c->read(crossAccountWipeGuardProvider);
        // The notes notifier must be ready before any row creates notes.
        runTask(m_c->read(meetingNotesProvider).ready());
    }
    void cleanup()
    {
        QTest::qWait(300); // the version stamp runs on unawaited
        // Released in the reverse of init's order.
        m_c.reset();
        m_account.reset();
        m_prefs.reset();
        AppVersionService::instance().setPackageInfoReaderForTesting(nullptr);
    }

    void brokenListingFailsTheSync_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("why"); // part of the sync's error text
        QTest::newRow("cut body") << int(CutBody) << "before the reply was complete";
        QTest::newRow("not JSON") << int(NotJson) << "malformed reply";
        QTest::newRow("documents not a list") << int(WrongShape) << "malformed reply";
        QTest::newRow("array for an object") << int(ArrayForObject) << "malformed reply";
        // 50 MiB is over the 32 MiB limit named in the expected error.
        QTest::newRow("50 MiB body") << int(HugeBody) << "reply larger than 32 MiB";
        // Same size, but with no Content-Length header, so the limit has to apply while the body
        // is being read and not from the header.
        QTest::newRow("50 MiB body, no length") << int(HugeUnannounced) << "reply larger than 32 MiB";
        QTest::newRow("endless body") << int(EndlessBody) << "reply larger than 32 MiB";
        QTest::newRow("repeated page token") << int(RepeatedToken) << "page token repeated";
        // Every page carries a new token, so only the page-count limit can end the listing.
        QTest::newRow("a new page token every time") << int(EndlessTokens) << "goes on past 1000 pages";
    }
    void brokenListingFailsTheSync()
    {
        QFETCH(int, fault);
        QFETCH(QString, why);
        FakeCloud &cloud = m_account->cloud;
        const QString root = QStringLiteral("projects/") + cloud.projectId() + "/databases/(default)/documents";
        const QString notesPath = "/" + root + "/users/uidA/notes";
        int pages = 0;
        // pages is captured by reference so the count keeps growing across the repeated GETs of
        // one sync; fault is captured by value.
        cloud.addHandler(notesPath, [&, fault](const HttpRequest &req) {
            // Only a GET on the exact collection path gets the faulty listing; any other request
            // made on this handler gets a 404.
            if (req.path != notesPath || req.method != "GET")
                return FakeCloud::error(404, "NOT_FOUND", "not in this test");
            HttpResponse r = HttpResponse::json(notesPage(root, 40));
            switch (Fault(fault)) {
            case CutBody:
                // Sends only the first half of a valid body; for example, an N-byte reply stops
                // after N/2 bytes.
                r.cutAfterBytes = r.body.size() / 2;
                break;
            case NotJson:
                r = HttpResponse::text("<html>Service Unavailable</html>");
                break;
            case WrongShape:
                // "documents" holds a whole page object where a list is expected.
                r = HttpResponse::json(QJsonObject{{"documents", notesPage(root, 1)}});
                break;
            case ArrayForObject:
                // The top level is a JSON array where an object is expected.
                r = HttpResponse::json(QJsonDocument(QJsonArray{notesPage(root, 1)}));
                break;
            case HugeBody:
            case HugeUnannounced:
                // The body is valid JSON made of 52,428,800 spaces inside an empty list, so only
                // its size can cause the rejection: it is over 33,554,432 bytes (32 MiB).
                r.body = "{\"documents\":[" + QByteArray(50 * 1024 * 1024, ' ') + "]}";
                // Only HugeBody announces its length.
                r.sendContentLength = fault == HugeBody;
                break;
            case EndlessBody:
                // A 64 KiB chunk that the fake keeps sending without end, because endless is set.
                r.body = QByteArray(64 * 1024, ' ');
                r.endless = true;
                break;
            case RepeatedToken:
                // Every page names the same next token, so the second request gets that token
                // again.
                r = HttpResponse::json(notesPage(root, 3, QStringLiteral("again")));
                break;
            case EndlessTokens:
                // Tokens p1, p2, p3 and so on, one per request, each page holding a single note.
                r = HttpResponse::json(notesPage(root, 1, QStringLiteral("p%1").arg(++pages)));
                break;
            }
            return r;
        });

        MeetingNotesNotifier &notes = m_c->read(meetingNotesProvider);
        runTask(CloudAuth::instance().signInWithEmail("a@example.test", "secret-A1"));
        // The sync must not start before the guard accepts uidA.
        QVERIFY(runTask(m_c->read(crossAccountWipeGuardProvider).readyFor("uidA")));
        runTask(notes.createNote(MeetingNote({.transcript = QStringLiteral("one"), .title = QStringLiteral("kept")})));
        runTask(notes.createNote(MeetingNote({.transcript = QStringLiteral("two"), .title = QStringLiteral("also")})));
        MeetingNoteRepository &repo = m_c->read(meetingNoteRepositoryProvider);
        // Waits for the notes to be saved, so that the snapshot matches what is on disk.
        runTask(repo.pendingSave());
        const QList<MeetingNote> before = repo.listAll();

        std::optional<SyncCoordinator::Outcome> outcome;
        // running must stay alive until the end of the test, because it drives the sync that fills
        // outcome.
        auto running = storeWhenDone(m_c->read(syncCoordinatorProvider).sync(), &outcome);
        // The size and page faults can take a while, so the wait allows up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000);

        QVERIFY(!outcome->ok);
        QVERIFY2(outcome->error.contains(why), qPrintable(outcome->error));
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::error);
        // A failed sync leaves no last-sync time.
        QVERIFY(!m_c->read(lastSyncProvider).state());
        // Reloads from disk so the check covers the stored notes and not only those in memory.
        runTask(repo.loadFromDisk());
        QCOMPARE(repo.listAll(), before);
        // None of the listed cloud notes got into the repository.
        QVERIFY(!repo.getById(QStringLiteral("cloud0")));
    }
};

QTEST_MAIN(SyncReplyFaultsTest)
#include "sync_manager_reply_faults_test.moc"
