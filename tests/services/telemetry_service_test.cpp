/*
 * Exercises the TelemetryService singleton: events written as one JSON line each into daily files
 * under a log folder, coercion of context values, the per-day caps, and uploading past days' files
 * to cloud storage. Because the instance lives for the whole process, init points
 * NORVEL_HOME_OVERRIDE at a fresh numbered subfolder, fixes the clock at 2026-03-07T09:15:02.481Z
 * and calls resetForTesting. cleanup clears the file remover, the cloud hooks, the clock and the
 * variable. Each test calls the service's init before writing events, because events sent earlier
 * are dropped.
 */
#include "config/cloud_providers.h"
#include "core/utils/clock.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "fake_cloud.h"
#include "file_mode.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "services/cloud_auth.h"
#include "services/telemetry_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace norvel;
using namespace norvel::test;

namespace {

// The Z suffix makes the parse UTC; milliseconds times 1000 give microseconds, so finer steps are
// added to m_nowUs directly.
qint64 utcUs(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toMSecsSinceEpoch() * 1000;
}

// Dropping the empty piece after the final newline makes the count equal the number of lines
// written; a missing file gives an empty list.
QList<QByteArray> fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TelemetryServiceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Read by the clock override on every call, so tests move time by assigning to it.
    qint64 m_nowUs = 0;
    TelemetryService &t = TelemetryService::instance();

    // Day files are named norvel-yyyy-MM-dd.log inside the service's current log folder.
    QString dayFile(const QString &day) const { return t.logDir() + "/norvel-" + day + ".log"; }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        // m_home lives as long as the test object, so each test gets its own numbered subfolder
        // and files from earlier tests cannot be seen.
        qputenv("NORVEL_HOME_OVERRIDE", (m_home.path() + "/" + QString::number(qrand_())).toUtf8());
        m_nowUs = utcUs("2026-03-07T09:15:02.481Z");
        Clock::setOverride([this] { return m_nowUs; });
        // Runs after the home and clock are set, so the reset service picks up both.
        t.resetForTesting();
    }
    void cleanup()
    {
        // Removes the custom remover installed by the upload rows.
        t.setFileRemoverForTesting(nullptr);
        t.setCloud(nullptr, nullptr);
        Clock::reset();
        t.resetForTesting();
        qunsetenv("NORVEL_HOME_OVERRIDE");
    }

    void eventsBeforeInitAreDropped()
    {
        // Without init the event is not written, and init does not replay it.
        runTask(t.event("early", {}));
        runTask(t.init());
        QVERIFY(QDir(t.logDir()).isEmpty());
        QVERIFY(t.logDir().endsWith("/norvel_data/logs"));
    }

    // The day's log is the owner's alone, whatever the umask, also one an older version left readable.
    void logFilesAreOwnerOnly()
    {
        // A 022 umask would leave new files readable by others; the file must still end at 0600
        // and the folder at 0700.
        ScopedUmask umask(022);
        runTask(t.init());
        runTask(t.event("first", {}));
        const QString today = dayFile("2026-03-07");
        QCOMPARE(fileMode(today), 0600);
        QCOMPARE(fileMode(t.logDir()), 0700);
        // Simulates a day file left readable by others; the next event must narrow it back to
        // 0600.
        QFile::setPermissions(today, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        runTask(t.event("second", {}));
        QCOMPARE(fileMode(today), 0600);
    }

    void lineHasTsEvAndCtxInOrder()
    {
        runTask(t.init());
        runTask(t.event("plain", {}));
        // 481000 plus 1234 microseconds prints as .482234.
        m_nowUs += 1234; // microseconds show when they are not zero
        // Context keys come out in alphabetical order and a null QVariant is written as JSON null;
        // the plain event had no context and so no ctx key.
        runTask(t.event("job_done", {{"ok", true}, {"duration_ms", 1500}, {"err", QVariant()}, {"type", "recording"}}));
        const auto lines = fileLines(dayFile("2026-03-07"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QByteArray(R"({"ts":"2026-03-07T09:15:02.481Z","ev":"plain"})"));
        QCOMPARE(
            lines[1],
            QByteArray(
                R"({"ts":"2026-03-07T09:15:02.482234Z","ev":"job_done","ctx":{"duration_ms":1500,"err":null,"ok":true,"type":"recording"}})"));
    }

    void contextValuesAreCoerced_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        // Strings up to 256 UTF-16 units stay whole; longer ones are cut to 256 and an ellipsis is
        // appended.
        const QString s256(256, 'a');
        QTest::newRow("256 characters kept") << QVariant(s256) << QVariant(s256);
        QTest::newRow("257 characters cut")
            << QVariant(QString(257, 'b')) << QVariant(QString(256, 'b') + QChar(0x2026));
        // A list is turned into compact JSON text, not kept as an array.
        QTest::newRow("list as text") << QVariant(QVariantList{1, "x"}) << QVariant(QStringLiteral("[1,\"x\"]"));
        QTest::newRow("number kept") << QVariant(2.5) << QVariant(2.5);
        QTest::newRow("null kept") << QVariant() << QVariant::fromValue(nullptr);
        // 255 characters plus a surrogate pair make 257 units; a cut at 256 would split the pair,
        // so the cut falls at 255 instead.
        QTest::newRow("surrogate pair not split") << QVariant(QString(255, 'c') + QString::fromUtf8("\U0001F600"))
                                                  << QVariant(QString(255, 'c') + QChar(0x2026));
    }
    void contextValuesAreCoerced()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QVariantMap out = TelemetryService::coerce({{"k", value}});
        QCOMPARE(out.value("k"), expected);
    }

    // 1000 lines a UTC day per run; the next day starts counting again in its own file.
    void dailyCountCapsAndRollsOver()
    {
        runTask(t.init());
        // 1001 events are sent, and the file must hold only 1000 lines.
        for (int i = 0; i < 1001; ++i)
            runTask(t.event("e", {}));
        QCOMPARE(fileLines(dayFile("2026-03-07")).size(), 1000);
        // Midnight UTC of the next day starts a new file and a new count.
        m_nowUs = utcUs("2026-03-08T00:00:00.000Z");
        runTask(t.event("next", {}));
        QCOMPARE(fileLines(dayFile("2026-03-08")).size(), 1);
    }

    void fullFileTakesNoMore_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("linesAdded");
        // The file written is exactly size bytes; at 262144 one more line is accepted, at 262145
        // none is.
        QTest::newRow("exactly the limit takes one more") << 262144 << 1;
        QTest::newRow("one byte over takes none") << 262145 << 0;
    }
    void fullFileTakesNoMore()
    {
        QFETCH(int, size);
        QFETCH(int, linesAdded);
        runTask(t.init());
        QFile f(dayFile("2026-03-07"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size - 1, 'x') + '\n');
        f.close();
        runTask(t.event("e", {}));
        // Growth in size shows whether the line was appended.
        QCOMPARE(QFileInfo(f.fileName()).size() > size, linesAdded == 1);
    }

    void writeFailureIsLoggedNotRaised()
    {
        runTask(t.init());
        // A folder at the file's path makes opening the day file fail.
        QVERIFY(QDir().mkpath(dayFile("2026-03-07"))); // a folder where the file should go
        LogCapture log;
        // The failure must not throw out of event; it produces exactly one log line instead.
        runTask(t.event("e", {}));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith("[Telemetry] event failed: e → "));
    }

    // The crash report's log gets the raw context, uncut.
    void crashLogLineIsRaw()
    {
        const QString err(300, 'e');
        // The crash log line is the name followed by the keys and values in braces, with no cut at
        // 256: all 300 characters stay.
        QCOMPARE(TelemetryService::crashLogLine("gemini_proxy_failed", {{"err", err}, {"op", "analyzeAudio"}}),
                 "gemini_proxy_failed {err: " + err + ", op: analyzeAudio}");
        // With no context, only the name is written.
        QCOMPARE(TelemetryService::crashLogLine("plain", {}), QStringLiteral("plain"));
    }

    // Files of today-8 ... today: the seven days before today go up and are deleted, the eighth-day file
    // is deleted unsent, today's file and foreign names stay.
    void uploadPendingSendsThePastWeek_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("undeletable"); // a day whose file cannot be deleted
        QTest::addColumn<QString>("failingUpload"); // a day whose upload fails
        QTest::addColumn<QString>("owner"); // the stored last uid; "!" when the keychain cannot read it
        // Each row sets sign-in state, a day whose file cannot be removed, a day whose upload
        // fails and the stored owner uid; rows other than the first two are signed in as u1.
        QTest::newRow("signed in") << true << ""
                                   << ""
                                   << "u1";
        QTest::newRow("signed out") << false << ""
                                    << ""
                                    << "u1";
        QTest::newRow("old file cannot be deleted") << true << "2026-02-27"
                                                    << ""
                                                    << "u1";
        QTest::newRow("uploaded file cannot be deleted") << true << "2026-03-01"
                                                         << ""
                                                         << "u1";
        QTest::newRow("one upload fails") << true << ""
                                          << "2026-03-03"
                                          << "u1";
        // The files were written while another account used the device (the guard has not bound it yet).
        QTest::newRow("device still another account's") << true << ""
                                                        << ""
                                                        << "u0";
        QTest::newRow("owner cannot be read") << true << ""
                                              << ""
                                              << "!";
    }
    void uploadPendingSendsThePastWeek()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, undeletable);
        QFETCH(QString, failingUpload);
        QFETCH(QString, owner);
        // Swaps in a memory store for the preferences, so the stored owner is set per row.
        MemorySecureStoreGuard prefs;
        if (owner == "!")
            prefs.store->failReads = -1;
        else
            prefs.store->entries.insert(PrefKeys::lastSignedInUid, owner);
        FakeCloud cloud;
        // Routes the cloud clients' calls to the fake, whose files map records the uploads.
        cloud.pointDeploymentHere();
        ProviderContainer clients;
        CloudAuth &auth = clients.read(cloudAuthProvider);
        t.setCloud(&auth, &clients.read(fileStorageProvider));
        if (signedIn)
            auth.setSession(CloudUser{"u1", {}, {}, {}}, "test-id-token.u1", {}, std::numeric_limits<qint64>::max());
        runTask(t.init());
        const QDate today(2026, 3, 7);
        // Writes files for today back to today-8, each holding its own offset, so uploaded content
        // can be traced to its day.
        for (int back = 0; back <= 8; ++back) {
            QFile f(dayFile(today.addDays(-back).toString(Qt::ISODate)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"day\":" + QByteArray::number(back) + "}\n");
        }
        // Names that do not match norvel-yyyy-MM-dd.log exactly must be left alone.
        for (const char *other : {"notes.txt", "norvel-2026-3-1.log", "norvel-2026-03-05.log.bak"}) {
            QFile f(t.logDir() + "/" + other);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (!undeletable.isEmpty())
            t.setFileRemoverForTesting([this, undeletable](const QString &path) {
                return path != dayFile(undeletable) && QFile::remove(path);
            });
        if (!failingUpload.isEmpty())
            cloud.addFault({.match = failingUpload, .status = 503});
        LogCapture log;
        runTask(t.uploadPending());

        QStringList expectedUploads;
        QStringList expectedLeft{"norvel-2026-03-05.log.bak", "norvel-2026-03-07.log", "norvel-2026-3-1.log",
                                 "notes.txt"};
        // When signed out, or when the stored owner is not u1, nothing is uploaded and all eight
        // past files stay.
        if (!signedIn || owner != "u1") {
            for (int back = 1; back <= 8; ++back)
                expectedLeft.append("norvel-" + today.addDays(-back).toString(Qt::ISODate) + ".log");
        } else {
            // Otherwise days 1 to 7 go to user-logs/u1/<day>.log, except the failing one; the
            // day-8 file is removed without upload, and today's file stays.
            for (int back = 1; back <= 7; ++back) {
                const QString day = today.addDays(-back).toString(Qt::ISODate);
                if (day != failingUpload)
                    expectedUploads.append("user-logs/u1/" + day + ".log");
            }
            // The undeletable file and the failed upload are left for the next run.
            for (const QString &day : {undeletable, failingUpload})
                if (!day.isEmpty())
                    expectedLeft.append("norvel-" + day + ".log");
        }
        expectedLeft.sort();
        QStringList uploads = cloud.files.keys();
        uploads.sort();
        expectedUploads.sort();
        QCOMPARE(uploads, expectedUploads);
        QStringList left = QDir(t.logDir()).entryList(QDir::Files);
        left.sort();
        QCOMPARE(left, expectedLeft);
        if (signedIn && owner == "u1") {
            // Checks the NDJSON content type and that the day-1 file is uploaded byte for byte.
            const FakeCloud::StoredFile first = cloud.files.value("user-logs/u1/2026-03-06.log");
            QCOMPARE(first.contentType, QStringLiteral("application/x-ndjson"));
            QCOMPARE(first.data, QByteArray("{\"day\":1}\n"));
            QVERIFY(log.contains("[Telemetry] uploaded norvel-2026-03-06.log → user-logs/u1/"));
        }
        // An uploaded file that cannot be removed is still logged with "will retry", even though
        // it appears among the uploads.
        if (undeletable == "2026-03-01")
            QVERIFY(log.contains("[Telemetry] upload failed for norvel-2026-03-01.log (will retry): "));
        if (!failingUpload.isEmpty())
            QVERIFY(log.contains("[Telemetry] upload failed for norvel-" + failingUpload + ".log (will retry): "));
    }

private:
    // Counts up on each call, giving each test's home a new subfolder name.
    static int qrand_()
    {
        static int n = 0;
        return ++n;
    }
};

// Only QtCore is needed, so no GUI application object is created.
QTEST_GUILESS_MAIN(TelemetryServiceTest)
#include "telemetry_service_test.moc"
