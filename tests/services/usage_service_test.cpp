/*
 * Tests UsageService, the singleton that keeps the current month's counters as a MonthlyUsage
 * record, saves it as JSON text in the secure store under PrefKeys::monthlyUsage and, when signed
 * in, merges it with a per-user Firestore document at users/<uid>/usage/<month>. The Firestore
 * base URL points at a FakeCloud that keeps plain documents, counts requests and can fail or delay
 * replies, and Clock::setOverride pins the month key to 2026-03. Tests drive load, the count
 * methods, reset and the account gate, then read the in-memory record, the stored text, the cloud
 * document and the captured log.
 */
#include "config/cloud_providers.h"
#include "core/utils/clock.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "fake_cloud.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "services/cloud_auth.h"
#include "services/monthly_usage.h"
#include "services/usage_service.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <chrono>

using namespace norvel;
using namespace norvel::test;

namespace {

// Cloud document of uid-1 for the pinned month; the uid matches the one signIn uses.
const QString kPath = QStringLiteral("users/uid-1/usage/2026-03");

// Local noon of the given day in microseconds since the epoch, the form the clock override
// returns.
qint64 localUs(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(12, 0)).toMSecsSinceEpoch() * 1000;
}

// Starts from a fresh record so every field of the current layout is present, with only the
// recording count and our output tokens set.
QVariantMap currentLayout(qint64 recordings, qint64 ourOutput, const QString &month = QStringLiteral("2026-03"))
{
    MonthlyUsage u = MonthlyUsage::fresh(month);
    u.recordingCount = recordings;
    u.ourGeminiOutputTokens = ourOutput;
    return u.toJson();
}

// Compact JSON text of a map, the form stored under PrefKeys::monthlyUsage.
QString text(const QVariantMap &m)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(m).toJson(QJsonDocument::Compact));
}

} // namespace

class UsageServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MemorySecureStoreGuard> m_store;
    std::unique_ptr<FakeCloud> m_cloud;
    // A reference to the process-wide instance, so its state outlives each test; init resets it.
    UsageService &svc = UsageService::instance();
    std::unique_ptr<ProviderContainer> m_clients;

    CloudAuth &auth() { return m_clients->read(cloudAuthProvider); }
    void signIn()
    {
        // The token expires at the largest qint64 and never runs out during a test; commit
        // requests carry it as the bearer token.
        auth().setSession(CloudUser{QStringLiteral("uid-1"), {}, {}, {}}, QStringLiteral("test-id-token.uid-1"), {},
                          std::numeric_limits<qint64>::max());
    }
    QString stored() const { return m_store->store->entries.value(PrefKeys::monthlyUsage); }
    std::optional<MonthlyUsage> storedRecord() const { return MonthlyUsage::fromJsonText(stored()); }

private slots:
    void init()
    {
        // Order matters: the fake cloud must exist before its URL is exported, Deployment::reload
        // reads that variable, and only then is the singleton reset and wired to a fresh
        // container's auth and document store.
        Clock::setOverride([] { return localUs(2026, 3, 15); });
        m_store = std::make_unique<MemorySecureStoreGuard>();
        m_cloud = std::make_unique<FakeCloud>();
        qputenv("NORVEL_FIRESTORE_BASE_URL", m_cloud->baseUrl().toUtf8());
        Deployment::reload();
        svc.resetForTesting();
        m_clients = std::make_unique<ProviderContainer>();
        svc.setCloud(&auth(), &m_clients->read(documentStoreProvider));
    }

    void cleanup()
    {
        // The singleton holds pointers into the container, so they are cleared before the
        // container is destroyed.
        svc.setCloud(nullptr, nullptr);
        m_clients.reset();
        m_cloud.reset();
        m_store.reset();
        Clock::reset();
    }

    void jsonForm()
    {
        MonthlyUsage u = MonthlyUsage::fresh(QStringLiteral("2026-03"));
        u.ourGeminiAudioInputTokens = 10;
        u.userGeminiAudioInputTokens = 5;
        u.ourGeminiOutputTokens = 1;
        u.userGeminiOutputTokens = 2;
        u.ourGeminiSummaryCount = 3;
        u.userGeminiSummaryCount = 4;
        // The totals are sums of the two sources: audio 10 + 5 = 15, output 1 + 2 = 3, summaries 3
        // + 4 = 7.
        QCOMPARE(u.toJsonText(),
                 QStringLiteral("{\"month_key\":\"2026-03\",\"recording_count\":0,\"local_recording_count\":0,"
                                "\"our_gemini_audio_input_tokens\":10,\"our_gemini_output_tokens\":1,"
                                "\"our_gemini_summary_count\":3,\"user_gemini_audio_input_tokens\":5,"
                                "\"user_gemini_output_tokens\":2,\"user_gemini_summary_count\":4,"
                                "\"audio_input_tokens\":15,\"output_tokens\":3,\"gemini_summary_count\":7}"));
        QCOMPARE(MonthlyUsage::fromJsonText(u.toJsonText()), std::optional<MonthlyUsage>(u));
        // The month key comes from the pinned clock.
        QCOMPARE(MonthlyUsage::currentMonthKey(), QStringLiteral("2026-03"));
        // 2880 = 90 × 32.
        QCOMPARE(UsageService::estimateAudioTokens(90), 2880);
    }

    void fromJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("ourAudio");
        QTest::addColumn<qint64>("local");
        QTest::addColumn<QString>("month");
        // The older layout's audio_input_tokens is taken as our audio, while its
        // local_recording_count of 9 reads as 0.
        QTest::newRow("older layout") << "{\"month_key\":\"2026-02\",\"recording_count\":4,\"audio_input_tokens\":1000,"
                                         "\"local_recording_count\":9}"
                                      << true << qint64(1000) << qint64(0) << "2026-02";
        // A missing month key becomes the current month, and missing counters read as 0.
        QTest::newRow("missing month key and counters")
            << "{\"our_gemini_audio_input_tokens\":7}" << true << qint64(7) << qint64(0) << "2026-03";
        // A null counter reads as 0, while the non-null local count is kept.
        QTest::newRow("null counter") << "{\"user_gemini_audio_input_tokens\":null,\"local_recording_count\":2}" << true
                                      << qint64(0) << qint64(2) << "2026-03";
        // A counter that is not a whole number, or a month key that is not text, makes the whole
        // record unreadable.
        QTest::newRow("fractional counter") << "{\"recording_count\":1.5}" << false << qint64(0) << qint64(0) << "";
        QTest::newRow("text counter") << "{\"our_gemini_audio_input_tokens\":\"3\"}" << false << qint64(0) << qint64(0)
                                      << "";
        QTest::newRow("month key not text") << "{\"month_key\":202603}" << false << qint64(0) << qint64(0) << "";
    }

    void fromJson()
    {
        QFETCH(QString, json);
        QFETCH(bool, readable);
        const auto u = MonthlyUsage::fromJsonText(json);
        QCOMPARE(u.has_value(), readable);
        if (!u)
            return;
        QTEST(u->ourGeminiAudioInputTokens, "ourAudio");
        QTEST(u->localRecordingCount, "local");
        QTEST(u->monthKey, "month");
    }

    void loadLocal_data()
    {
        QTest::addColumn<QString>("storedText"); // empty: nothing stored
        QTest::addColumn<qint64>("recordings");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("nothing stored") << "" << qint64(0) << false;
        QTest::newRow("this month") << text(currentLayout(5, 100)) << qint64(5) << false;
        // A stored record from an earlier month is replaced by a fresh current record, which is
        // written back during the load.
        QTest::newRow("last month is replaced at once") << text(currentLayout(5, 100, "2026-02")) << qint64(0) << true;
        // Unparsable text starts the counters from zero but is left in the store as it was.
        QTest::newRow("not json") << "{oops" << qint64(0) << false;
    }

    void loadLocal()
    {
        QFETCH(QString, storedText);
        // An empty row means nothing is put in the store.
        if (!storedText.isEmpty())
            m_store->store->entries.insert(PrefKeys::monthlyUsage, storedText);
        LogCapture cap;
        runTask(svc.load());
        QVERIFY(svc.isLoaded);
        QTEST(svc.current.recordingCount, "recordings");
        QCOMPARE(svc.current.monthKey, QStringLiteral("2026-03"));
        QFETCH(bool, rewritten);
        if (rewritten)
            QCOMPARE(storedRecord(), std::optional<MonthlyUsage>(MonthlyUsage::fresh("2026-03")));
        else
            QCOMPARE(stored(), storedText);
        // Signed out, load never reaches the cloud.
        QCOMPARE(m_cloud->server().requestCount(), 0);
        // The log line reports the recordings, audio tokens and output tokens of the loaded
        // record.
        QVERIFY(cap.contains(QStringLiteral("[Usage] Loaded: ") + QString::number(svc.current.recordingCount)
                             + " recordings, 0 audio tokens, " + QString::number(svc.current.ourGeminiOutputTokens)
                             + " output tokens"));
        // Loaded once: a second load reads nothing.
        m_store->store->entries.clear();
        runTask(svc.load());
        QTEST(svc.current.recordingCount, "recordings");
    }

    // Local 5 recordings / 100 output tokens, cloud 3 / 900: 5 and 900 after the load, saved locally only;
    // the next count writes the whole merged record to the cloud.
    void mergeWithCloud()
    {
        signIn();
        m_store->store->entries.insert(PrefKeys::monthlyUsage, text(currentLayout(5, 100)));
        QVariantMap cloud = currentLayout(3, 900);
        cloud.insert(QStringLiteral("written_by"), QStringLiteral("another device"));
        m_cloud->putPlain(kPath, cloud);
        runTask(svc.load());
        QCOMPARE(svc.current.recordingCount, 5);
        QCOMPARE(svc.current.ourGeminiOutputTokens, 900);
        QCOMPARE(storedRecord()->ourGeminiOutputTokens, 900);
        // The load only reads: the cloud still holds 3, and the last request was a GET.
        QCOMPARE(m_cloud->plain(kPath).value("recording_count").toLongLong(), 3);
        QCOMPARE(m_cloud->server().lastRequest().method, QByteArray("GET"));

        // The count adds one to the merged 5, so the commit carries 6 and keeps the cloud's 900
        // output tokens.
        runTask(svc.incrementRecording(UsageSource::ourGemini));
        const HttpRequest commit = m_cloud->server().lastRequest();
        QCOMPARE(commit.method, QByteArray("POST"));
        QVERIFY(commit.path.endsWith(":commit"));
        QCOMPARE(commit.header("authorization"), QByteArray("Bearer test-id-token.uid-1"));
        QStringList mask = m_cloud->lastUpdateMask;
        mask.sort();
        QStringList keys = svc.current.toJson().keys();
        keys.sort();
        // The update mask names every key of the record, so each of these fields is overwritten in
        // the cloud document.
        QCOMPARE(mask, keys);
        const QJsonObject typed
            = commit.json()["writes"].toArray().at(0).toObject()["update"].toObject()["fields"].toObject();
        // Firestore typed values carry integers as text under integerValue.
        QCOMPARE(typed["recording_count"].toObject()["integerValue"].toString(), QStringLiteral("6"));
        QCOMPARE(typed["output_tokens"].toObject()["integerValue"].toString(), QStringLiteral("900"));
        QCOMPARE(typed["month_key"].toObject()["stringValue"].toString(), QStringLiteral("2026-03"));
        QCOMPARE(m_cloud->plain(kPath).value("recording_count").toLongLong(), 6);
        // A merge: fields the record does not name stay.
        QCOMPARE(m_cloud->plain(kPath).value("written_by").toString(), QStringLiteral("another device"));
    }

    void counting_data()
    {
        QTest::addColumn<int>("op"); // 0 recording, 1 summary, 2 tokens
        QTest::addColumn<int>("source");
        QTest::addColumn<QList<qint64>>("expected"); // recording, local, ourAudio, ourOut, ourSum, userAudio, userOut
        QTest::addColumn<bool>("saved");
        // A local recording raises both the total and the local count; a user-key recording raises
        // only the total.
        QTest::newRow("recording local") << 0 << int(UsageSource::local) << QList<qint64>{1, 1, 0, 0, 0, 0, 0} << true;
        QTest::newRow("recording user key")
            << 0 << int(UsageSource::userGemini) << QList<qint64>{1, 0, 0, 0, 0, 0, 0} << true;
        // The summary op ignores the source column (0 here) and raises our summary count.
        QTest::newRow("summary") << 1 << 0 << QList<qint64>{0, 0, 0, 0, 1, 0, 0} << true;
        QTest::newRow("tokens ours") << 2 << int(UsageSource::ourGemini) << QList<qint64>{0, 0, 30, 7, 0, 0, 0} << true;
        QTest::newRow("tokens user key") << 2 << int(UsageSource::userGemini) << QList<qint64>{0, 0, 0, 0, 0, 30, 7}
                                         << true;
        // Tokens with the local source change no counter, so nothing is saved and no request is
        // sent.
        QTest::newRow("tokens local change nothing")
            << 2 << int(UsageSource::local) << QList<qint64>{0, 0, 0, 0, 0, 0, 0} << false;
    }

    void counting()
    {
        QFETCH(int, op);
        QFETCH(int, source);
        QFETCH(QList<qint64>, expected);
        QFETCH(bool, saved);
        signIn();
        runTask(svc.load());
        // Clearing after the load leaves only the count's own requests: one commit whenever the
        // record changed.
        m_cloud->server().clearRequests();
        const auto src = UsageSource(source);
        if (op == 0)
            runTask(svc.incrementRecording(src));
        else if (op == 1)
            runTask(svc.incrementGeminiSummary());
        else
            runTask(svc.addTokenUsage(30, 7, src));
        const MonthlyUsage &u = svc.current;
        QCOMPARE((QList<qint64>{u.recordingCount, u.localRecordingCount, u.ourGeminiAudioInputTokens,
                                u.ourGeminiOutputTokens, u.ourGeminiSummaryCount, u.userGeminiAudioInputTokens,
                                u.userGeminiOutputTokens}),
                 expected);
        QCOMPARE(m_store->store->entries.contains(PrefKeys::monthlyUsage), saved);
        QCOMPARE(m_cloud->server().requestCount(), saved ? 1 : 0);
    }

    void signedOutCountsStayLocal()
    {
        runTask(svc.load());
        runTask(svc.incrementRecording(UsageSource::local));
        runTask(svc.incrementRecording(UsageSource::local));
        QCOMPARE(m_cloud->server().requestCount(), 0);
        QCOMPARE(storedRecord()->recordingCount, 2);
        signIn();
        runTask(svc.incrementRecording(UsageSource::ourGemini));
        // Once signed in, the next count writes the whole record, so the two earlier local counts
        // reach the cloud with it: 2 + 1 = 3.
        QCOMPARE(m_cloud->plain(kPath).value("recording_count").toLongLong(), 3);
        QCOMPARE(m_cloud->plain(kPath).value("local_recording_count").toLongLong(), 2);
    }

    void rollsOverAtANewMonth()
    {
        runTask(svc.load());
        runTask(svc.incrementRecording(UsageSource::local));
        // The clock moves to the following month before the next count.
        Clock::setOverride([] { return localUs(2026, 4, 2); });
        runTask(svc.incrementRecording(UsageSource::ourGemini));
        QCOMPARE(svc.current.monthKey, QStringLiteral("2026-04"));
        // The count opens a fresh record for the new month: 1 recording, and the earlier local
        // count is not carried over.
        QCOMPARE(svc.current.recordingCount, 1);
        QCOMPARE(svc.current.localRecordingCount, 0);
        QCOMPARE(storedRecord()->monthKey, QStringLiteral("2026-04"));
    }

    void cloudFailuresAreLogged()
    {
        signIn();
        m_store->store->entries.insert(PrefKeys::monthlyUsage, text(currentLayout(2, 0)));
        // Every fake cloud request now fails with status 500.
        m_cloud->failStatus = 500;
        LogCapture cap;
        runTask(svc.load());
        // The failed sync keeps the local record and is logged.
        QCOMPARE(svc.current.recordingCount, 2);
        QVERIFY(
            cap.contains(QStringLiteral("[Usage] Firestore sync failed: [document_store/internal] failed on purpose")));
        runTask(svc.incrementRecording(UsageSource::local));
        // A count still saves locally (2 + 1 = 3) and logs the failed remote save.
        QCOMPARE(storedRecord()->recordingCount, 3);
        QVERIFY(
            cap.contains(QStringLiteral("[Usage] Remote save failed: [document_store/internal] failed on purpose")));
    }

    // A count that arrives while a forced load waits on the cloud is not lost.
    void countDuringLoadIsKept()
    {
        signIn();
        runTask(svc.load());
        // The cloud now holds 10, and each fake reply waits 200 ms, so the forced load is still
        // pending when the count starts.
        m_cloud->putPlain(kPath, currentLayout(10, 0));
        m_cloud->delayMs = 200;
        bool loaded = false;
        auto forcedLoad = [](UsageService &service, bool &done) -> QCoro::Task<void> {
            co_await service.load(true);
            done = true;
        };
        // The coroutine starts at once and runs until it waits on the cloud.
        auto load = forcedLoad(svc, loaded);
        runTask(svc.incrementRecording(UsageSource::ourGemini));
        // The count waited for the load, then added one to its 10: 11 in memory, in the store and
        // in the cloud.
        QVERIFY(loaded);
        QCOMPARE(svc.current.recordingCount, 11);
        QCOMPARE(storedRecord()->recordingCount, 11);
        QCOMPARE(m_cloud->plain(kPath).value("recording_count").toLongLong(), 11);
    }

    void resetForgetsTheOldAccount()
    {
        signIn();
        m_cloud->putPlain(kPath, currentLayout(10, 500));
        runTask(svc.load());
        QCOMPARE(svc.current.recordingCount, 10);
        runTask(svc.reset());
        // reset goes back to a fresh record of the current month.
        QCOMPARE(svc.current, MonthlyUsage::fresh("2026-03"));
        // Another account signs in; its first count carries none of the old counters.
        auth().setSession(CloudUser{QStringLiteral("uid-2"), {}, {}, {}}, QStringLiteral("test-id-token.uid-2"), {},
                          std::numeric_limits<qint64>::max());
        runTask(svc.incrementRecording(UsageSource::local));
        QCOMPARE(m_cloud->plain("users/uid-2/usage/2026-03").value("recording_count").toLongLong(), 1);
        QCOMPARE(m_cloud->plain("users/uid-2/usage/2026-03").value("our_gemini_output_tokens").toLongLong(), 0);
    }

    // After the reset a count reads the signed-in account's cloud record first: counting from zero would
    // lower that account's counters.
    void countAfterResetStartsFromTheAccountsRecord()
    {
        signIn();
        runTask(svc.load());
        runTask(svc.reset());
        auth().setSession(CloudUser{QStringLiteral("uid-2"), {}, {}, {}}, QStringLiteral("test-id-token.uid-2"), {},
                          std::numeric_limits<qint64>::max());
        m_cloud->putPlain("users/uid-2/usage/2026-03", currentLayout(20, 300));
        runTask(svc.incrementRecording(UsageSource::ourGemini));
        // The count starts from uid-2's 20 and 300: 21 recordings, with output left at 300.
        QCOMPARE(m_cloud->plain("users/uid-2/usage/2026-03").value("recording_count").toLongLong(), 21);
        QCOMPARE(m_cloud->plain("users/uid-2/usage/2026-03").value("our_gemini_output_tokens").toLongLong(), 300);
    }

    // A count while another account is signed in than the record was loaded for waits for the account
    // gate (the wipe), and then writes only into the new account's record.
    void countForANewAccountWaitsForTheGate()
    {
        signIn();
        m_cloud->putPlain(kPath, currentLayout(10, 0));
        runTask(svc.load());
        bool open = false;
        QStringList asked;
        // The gate records which uid it was asked about and holds the count until open is set,
        // polling every 10 ms.
        svc.setAccountGate([&](QString uid) -> QCoro::Task<bool> {
            asked.append(uid);
            while (!open)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            co_return true;
        });
        auth().setSession(CloudUser{QStringLiteral("uid-2"), {}, {}, {}}, QStringLiteral("test-id-token.uid-2"), {},
                          std::numeric_limits<qint64>::max());
        m_cloud->putPlain("users/uid-2/usage/2026-03", currentLayout(2, 0));
        bool counted = false;
        // flagWhenDone sets counted once the count finishes.
        auto counting = flagWhenDone(svc.incrementRecording(UsageSource::ourGemini), &counted);
        QTest::qWait(100);
        QVERIFY(!counted);
        QCOMPARE(asked, QStringList{QStringLiteral("uid-2")});
        // While the gate is shut, the new account's document is untouched.
        QCOMPARE(m_cloud->plain("users/uid-2/usage/2026-03").value("recording_count").toLongLong(), 2);
        runTask(svc.reset()); // what the wipe does before the gate opens
        open = true;
        QTRY_VERIFY(counted);
        // After the gate opens, the count reads uid-2's 2 and writes 3, while uid-1 keeps 10.
        QCOMPARE(m_cloud->plain("users/uid-2/usage/2026-03").value("recording_count").toLongLong(), 3);
        QCOMPARE(m_cloud->plain(kPath).value("recording_count").toLongLong(), 10);
        // The gate captures locals by reference and the service is a singleton, so the gate is
        // removed before those locals go away.
        svc.setAccountGate(nullptr);
    }
};

QTEST_GUILESS_MAIN(UsageServiceTest)
#include "usage_service_test.moc"
