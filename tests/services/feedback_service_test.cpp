/*
 * Tests FeedbackService's decision to show the feedback bubble and its submit and dismissal
 * bookkeeping in the secure store. init gives every test a fresh in-memory store and a clock
 * pinned to kNowUs, and cleanup undoes both. Both also restore the production cadence, so one
 * row's setCadence cannot leak into the next. The rule table writes times as minutes before now,
 * calls shouldShowBubble once and then checks that the store changed only by the first-eligible
 * time. The submit tests check the response document in the cloud store and that the local count
 * and submit time advance even when the write fails.
 */
#include "cloud_account_fixture.h"
#include "cloud_emulators.h"
#include "config/app_service_providers.h"
#include "config/cloud_providers.h"
#include "core/utils/clock.h"
#include "core/utils/date_time.h"
#include "core/utils/preference_keys.h"
#include "library_fixture.h"
#include "log_capture.h"
#include "services/app_version_service.h"
#include "services/cloud_auth.h"
#include "services/doc_timestamp.h"
#include "services/feedback_service.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Fixed instant that every test's clock returns. Stored times and expected ISO strings are derived
// from it, so no result depends on the real time.
const qint64 kNowUs = DateTime::local(2026, 6, 10, 12, 0).toEpochUs();

// "" absent, "bad" not a date, otherwise that many minutes before now.
std::optional<QString> storedAgo(const QString &minutes)
{
    if (minutes.isEmpty())
        return std::nullopt;
    if (minutes == QLatin1String("bad"))
        return QStringLiteral("not a date");
    // Minutes become microseconds: "60" gives kNowUs - 3600000000. The result is formatted with
    // the same fromEpochUs(..., false).toIsoString() call the tests use for the times they expect
    // the service to write.
    return DateTime::fromEpochUs(kNowUs - minutes.toLongLong() * 60 * 1000000, false).toIsoString();
}

QList<MeetingNote> notes(int n)
{
    // Builds n minimal notes with ids n0, n1, ... and creation days one apart; every note has a
    // transcript.
    QList<MeetingNote> list;
    for (int i = 0; i < n; ++i)
        list.append(MeetingNote({.id = QStringLiteral("n%1").arg(i),
                                 .transcript = QStringLiteral("t"),
                                 .createdDate = DateTime::local(2026, 6, 1 + i)}));
    return list;
}

// Minutes in a day, since the rule rows give every stored time in minutes.
constexpr int kDayMin = 1440;

} // namespace

class FeedbackServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MemorySecureStoreGuard> m_store;
    // Direct access to the in-memory store's map, used to seed preference values and to read back
    // what the service wrote.
    QMap<QString, QString> &entries() { return m_store->store->entries; }

private slots:
    void init()
    {
        // A new store and a pinned clock for every test. The cadence is reset because the rule
        // rows change a static setting.
        m_store = std::make_unique<MemorySecureStoreGuard>();
        Clock::setOverride([] { return kNowUs; });
        FeedbackService::setCadence(FeedbackCadence::production());
    }
    void cleanup()
    {
        // Restores the real clock and the production cadence, then drops the store.
        Clock::reset();
        FeedbackService::setCadence(FeedbackCadence::production());
        m_store.reset();
    }

    void rule_data()
    {
        // Each row gives the cadence name, the number of notes, the four stored values (minutes
        // ago, "bad", or empty for absent) and whether the bubble should show.
        QTest::addColumn<QString>("cadence");
        QTest::addColumn<int>("noteCount");
        QTest::addColumn<QString>("firstEligible");
        QTest::addColumn<QString>("lastSubmitted");
        QTest::addColumn<QString>("submitCount"); // "" absent
        QTest::addColumn<QString>("lastDismissed");
        QTest::addColumn<bool>("expected");

        const QString day = QString::number(kDayMin);
        // With no notes nothing shows, and rule() checks that no first-eligible time is stored
        // either.
        QTest::newRow("no notes") << "production" << 0 << ""
                                  << ""
                                  << ""
                                  << "" << false;
        // First-eligible is empty, so the call stores now as the first-eligible time and still
        // answers false, because the one-hour delay has not passed.
        QTest::newRow("first eligible now") << "production" << 1 << ""
                                            << ""
                                            << ""
                                            << "" << false;
        // Production's delay is one hour and the boundary is inclusive: 59 minutes after
        // first-eligible is too soon, and 60 minutes is enough.
        QTest::newRow("59 min after eligible") << "production" << 1 << "59"
                                               << ""
                                               << ""
                                               << "" << false;
        QTest::newRow("60 min after eligible") << "production" << 1 << "60"
                                               << ""
                                               << ""
                                               << "" << true;
        // An unparsable first-eligible time blocks asking. It is also left as it was, because
        // rule() expects the store unchanged when the key was present.
        QTest::newRow("stored first time not a date") << "production" << 1 << "bad"
                                                      << ""
                                                      << ""
                                                      << "" << false;
        // After one submit, the 45-day post-submit cooldown applies: 44 days blocks and 45 allows.
        QTest::newRow("1 submit, 44 days") << "production" << 1 << "100000" << QString::number(44 * kDayMin) << "1"
                                           << "" << false;
        QTest::newRow("1 submit, 45 days") << "production" << 1 << "100000" << QString::number(45 * kDayMin) << "1"
                                           << "" << true;
        // A missing or non-numeric count is read as one submit, so only the 45-day cooldown
        // applies and 46 days is enough.
        QTest::newRow("count absent counts 1") << "production" << 1 << "100000" << QString::number(46 * kDayMin) << ""
                                               << "" << true;
        QTest::newRow("count abc counts 1") << "production" << 1 << "100000" << QString::number(46 * kDayMin) << "abc"
                                            << "" << true;
        // With two submits 46 days is still too soon, so a longer wait is in force; with five
        // submits, 180 days is enough.
        QTest::newRow("2 submits, 46 days") << "production" << 1 << "100000" << QString::number(46 * kDayMin) << "2"
                                            << "" << false;
        QTest::newRow("5 submits, 180 days") << "production" << 1 << "1000000" << QString::number(180 * kDayMin) << "5"
                                             << "" << true;
        // An unparsable submit time does not block asking.
        QTest::newRow("submitted time not a date") << "production" << 1 << "100000"
                                                   << "bad"
                                                   << "1"
                                                   << "" << true;
        // A dismissal waits production's normal cooldown of 7 days: 6 days blocks and 7 allows.
        QTest::newRow("dismissed 6 days") << "production" << 1 << "100000"
                                          << ""
                                          << "" << QString::number(6 * kDayMin) << false;
        QTest::newRow("dismissed 7 days") << "production" << 1 << "100000"
                                          << ""
                                          << "" << QString::number(7 * kDayMin) << true;
        // An unparsable dismissal time does not block asking.
        QTest::newRow("dismissed not a date") << "production" << 1 << "100000"
                                              << ""
                                              << ""
                                              << "bad" << true;
        // Both waits must be over. A one-day-old dismissal blocks although the submit is 100 days
        // old, and a one-day-old submit blocks although the dismissal is 30 days old.
        QTest::newRow("dismissal quiet, submit over")
            << "production" << 1 << "1000000" << QString::number(100 * kDayMin) << "1" << day << false;
        QTest::newRow("submit quiet, dismissal over")
            << "production" << 1 << "1000000" << day << "1" << QString::number(30 * kDayMin) << false;
        // Test cadence: with a one-hour delay 2 hours passes, and its one-day normal cooldown
        // blocks a dismissal 1380 minutes (23 hours) old.
        QTest::newRow("test: 2 h after eligible") << "test" << 1 << "120"
                                                  << ""
                                                  << ""
                                                  << "" << true;
        QTest::newRow("test: dismissed 23 h") << "test" << 1 << "10000"
                                              << ""
                                              << ""
                                              << "1380" << false;
        // The test cadence's post-submit cooldown is 2 days, reached exactly here.
        QTest::newRow("test: 1 submit, 2 days") << "test" << 1 << "10000" << QString::number(2 * kDayMin) << "1"
                                                << "" << true;
        // Dev cadence: with a 60-second delay one minute passes, and its 300-second normal
        // cooldown blocks a dismissal 4 minutes old.
        QTest::newRow("dev: 1 min after eligible") << "dev" << 1 << "1"
                                                   << ""
                                                   << ""
                                                   << "" << true;
        QTest::newRow("dev: dismissed 4 min") << "dev" << 1 << "100"
                                              << ""
                                              << ""
                                              << "4" << false;
        // min3 rows use a cadence built from a custom override with a minimum of 3 notes. Two
        // notes are below it.
        QTest::newRow("three notes asked, two there") << "min3" << 2 << "100000"
                                                      << ""
                                                      << ""
                                                      << "" << false;
        QTest::newRow("three notes asked, three there") << "min3" << 3 << "100000"
                                                        << ""
                                                        << ""
                                                        << "" << true;
    }

    void rule()
    {
        QFETCH(QString, cadence);
        QFETCH(int, noteCount);
        QFETCH(QString, firstEligible);
        QFETCH(QString, lastSubmitted);
        QFETCH(QString, submitCount);
        QFETCH(QString, lastDismissed);
        QFETCH(bool, expected);

        // min3 goes through fromFirestore with only min_notes_to_ask set. Other names go to
        // preset, whose optional result is dereferenced here, so each row must name an existing
        // preset.
        FeedbackService::setCadence(cadence == "min3" ? FeedbackCadence::fromFirestore(
                                        QVariantMap{{"custom", QVariantMap{{"min_notes_to_ask", 3}}}})
                                                      : *FeedbackCadence::preset(cadence));
        // The notes reach the service only through lib.repo().
        LibraryFixture lib(notes(noteCount));
        // Absent values are not written at all, so the service sees a missing key rather than an
        // empty string.
        const auto put = [this](const QString &key, std::optional<QString> value) {
            if (value)
                entries().insert(key, *value);
        };
        put(PrefKeys::feedbackFirstEligibleAt, storedAgo(firstEligible));
        put(PrefKeys::feedbackLastSubmittedAt, storedAgo(lastSubmitted));
        put(PrefKeys::feedbackSubmitCount, submitCount.isEmpty() ? std::nullopt : std::optional(submitCount));
        put(PrefKeys::feedbackLastDismissedAt, storedAgo(lastDismissed));
        // Snapshot taken before the call, so any write by the service shows in the comparison
        // below.
        const QMap<QString, QString> before = entries();

        QCOMPARE(runTask(FeedbackService::shouldShowBubble(lib.repo())), expected);

        // The first-eligible time is stored once, by the first rule that sees enough notes; nothing else.
        QMap<QString, QString> after = entries();
        // take() both checks the value and removes the key, so the equality that follows fails if
        // any other entry was added or changed.
        if (noteCount > 0 && firstEligible.isEmpty())
            QCOMPARE(after.take(PrefKeys::feedbackFirstEligibleAt), DateTime::fromEpochUs(kNowUs, false).toIsoString());
        QCOMPARE(after, before);
    }

    // With no stored time, the first call records now and answers false. Moving the clock on by
    // one hour (3600 * 1000000 microseconds) makes the same library qualify, which shows the
    // recorded time is read back.
    void firstEligibleTurnsToAskingAfterTheDelay()
    {
        LibraryFixture lib(notes(1));
        QVERIFY(!runTask(FeedbackService::shouldShowBubble(lib.repo())));
        Clock::setOverride([] { return kNowUs + 3600LL * 1000000; });
        QVERIFY(runTask(FeedbackService::shouldShowBubble(lib.repo())));
    }

    // On the real store under the deployed rules; signed out, the rating is written with no author.
    void submitWritesTheResponseAndCounts_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }
    void submitWritesTheResponseAndCounts()
    {
        QFETCH(bool, signedIn);
        REQUIRE_CLOUD_EMULATORS(emu);
        CloudAccountFixture account;
        ProviderContainer clients;
        // Each run uses a new emulator project and points the deployment at it, so the
        // single-document check below sees only this run's write.
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        // The session's token comes from the emulator and has the largest expiry, so the write is
        // made as u1 for the whole test.
        if (signedIn)
            clients.read(cloudAuthProvider)
                .setSession(CloudUser{QStringLiteral("u1"), {}, {}, {}}, CloudEmulators::tokenFor(QStringLiteral("u1")),
                            {}, std::numeric_limits<qint64>::max());
        AppVersionService &version = clients.read(appVersionServiceProvider);
        // Replaces the version reader so the stored version is predictable: name 1.4.0 and build
        // 27 are expected joined as 1.4.0+27.
        version.setPackageInfoReaderForTesting([] {
            return AppVersionService::PackageInfo{QStringLiteral("1.4.0"), QStringLiteral("27")};
        });
        LogCapture log;
        // Lower bound for submitted_at, taken from the real clock one second early; the pinned
        // test clock plays no part in it.
        const QString sent = DocTimestamp::fromEpochUs(QDateTime::currentMSecsSinceEpoch() * 1000 - 1000000).toString();

        // Rating ok with two tags and no screen.
        runTask(FeedbackService::submit({FeedbackRating::ok, {"fast", "buggy"}, std::nullopt}, version,
                                        clients.read(cloudAuthProvider), clients.read(documentStoreProvider)));

        const QStringList ids = emu->idsIn(project, QStringLiteral("feedback_responses"));
        QCOMPARE(ids.size(), 1);
        const QString path = QStringLiteral("feedback_responses/") + ids.first();
        const QVariantMap doc = *emu->plain(project, path);
        if (signedIn)
            QCOMPARE(doc.value("user_id").toString(), QString("u1"));
        else
            QVERIFY(doc.contains("user_id") && doc.value("user_id").isNull());
        QCOMPARE(doc.value("rating").toString(), QString("ok"));
        QCOMPARE(doc.value("tags").toStringList(), (QStringList{"fast", "buggy"}));
        QVERIFY(doc.contains("screen") && doc.value("screen").isNull());
        QCOMPARE(doc.value("version").toString(), QString("1.4.0+27"));
        QCOMPARE(doc.value("platform").toString(), QString("other"));
        // Seven fields in all: the six checked above plus submitted_at, which is read from the raw
        // reply.
        QCOMPARE(doc.size(), 7);
        // The store's own time, not the device's.
        const QJsonObject raw = emu->send("GET", emu->documentUrl(project, path), {}, QStringLiteral("owner")).json;
        const auto submitted = DocTimestamp::parse(
            raw.value("fields").toObject().value("submitted_at").toObject().value("timestampValue").toString());
        QVERIFY(submitted);
        QVERIFY(*submitted > *DocTimestamp::parse(sent));
        // submitted_at must lie after the lower bound and no later than the document's updateTime.
        QVERIFY(*submitted <= *DocTimestamp::parse(raw.value("updateTime").toString()));

        QVERIFY(log.contains(QStringLiteral("[Feedback] Submitted: ok")));
        // Local bookkeeping follows the submit: count 1, and the submit time from the pinned
        // clock.
        QCOMPARE(entries().value(PrefKeys::feedbackSubmitCount), QString("1"));
        QCOMPARE(entries().value(PrefKeys::feedbackLastSubmittedAt),
                 DateTime::fromEpochUs(kNowUs, false).toIsoString());
    }

    void failedSubmitStillCounts_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("failStatus");
        QTest::addColumn<bool>("versionFails");
        QTest::addColumn<QString>("storedCount");
        QTest::addColumn<QString>("expectedCount");
        // Each row makes the submit fail differently: a 403 or a 503 from the fake store, or a
        // version reader that throws. The count is bumped anyway: "abc" becomes 1 and 2 becomes 3.
        QTest::newRow("store refuses, first") << true << 403 << false << ""
                                              << "1";
        QTest::newRow("store unavailable, abc replaced") << true << 503 << false << "abc"
                                                         << "1";
        QTest::newRow("version unreadable, third") << true << 0 << true << "2"
                                                   << "3";
    }

    void failedSubmitStillCounts()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, failStatus);
        QFETCH(bool, versionFails);
        QFETCH(QString, storedCount);
        QFETCH(QString, expectedCount);
        CloudAccountFixture account;
        ProviderContainer clients;
        if (signedIn)
            clients.read(cloudAuthProvider)
                .setSession(CloudUser{QStringLiteral("u1"), {}, {}, {}}, QStringLiteral("test-id-token.u1"), {},
                            std::numeric_limits<qint64>::max());
        // In the version row failStatus is 0, and the failure comes only from the throwing version
        // reader.
        account.cloud.failStatus = failStatus;
        ProviderContainer c;
        // The version service comes from a second container, separate from the one that holds auth
        // and the document store.
        AppVersionService &version = c.read(appVersionServiceProvider);
        version.setPackageInfoReaderForTesting([versionFails] {
            if (versionFails)
                throw std::runtime_error("no package information");
            return AppVersionService::PackageInfo{QStringLiteral("1.4.0"), QString()};
        });
        if (!storedCount.isEmpty())
            entries().insert(PrefKeys::feedbackSubmitCount, storedCount);
        LogCapture log;

        runTask(FeedbackService::submit({FeedbackRating::frustrating, {}, std::nullopt}, version,
                                        clients.read(cloudAuthProvider), clients.read(documentStoreProvider)));

        // No response document may exist after a failed submit. The failure is logged and not
        // thrown to the caller, since runTask returns normally.
        QVERIFY(account.cloud.idsIn(QStringLiteral("feedback_responses")).isEmpty());
        QVERIFY(log.contains(QStringLiteral("[Feedback] submit failed: ")));
        QCOMPARE(entries().value(PrefKeys::feedbackSubmitCount), expectedCount);
        QCOMPARE(entries().value(PrefKeys::feedbackLastSubmittedAt),
                 DateTime::fromEpochUs(kNowUs, false).toIsoString());
    }

    void dismissalIsRemembered()
    {
        // recordDismissed stores the pinned current time under the dismissal key.
        runTask(FeedbackService::recordDismissed());
        QCOMPARE(entries().value(PrefKeys::feedbackLastDismissedAt),
                 DateTime::fromEpochUs(kNowUs, false).toIsoString());
    }
};

QTEST_GUILESS_MAIN(FeedbackServiceTest)
#include "feedback_service_test.moc"
