/*
 * Tests the problem-report flow that SettingsController opens. Each test gets a fresh provider
 * container, recording UI and controller in init, and cleanup tears them down in reverse order. A
 * test runs either against the real store emulator in a project of its own (useRealStore) or
 * against the in-memory cloud of CloudAccountFixture. reportIds and storedReport pick the backend
 * by whether m_emu is set. The recording UI's onReportSheet callback acts as the user once
 * openReportProblem shows the sheet, and the tests then check the stored documents, snacks, closed
 * sheets and captured log.
 */
#include "cloud_account_fixture.h"
#include "cloud_emulators.h"
#include "config/auth_providers.h"
#include "config/problem_report_service_provider.h"
#include "coro_test.h"
#include "log_capture.h"
#include "presentation/account/problem_report_controller.h"
#include "presentation/account/settings_controller.h"
#include "recording_settings_ui.h"

#include <QRegularExpression>
#include <QtTest>

#include <limits>

using namespace norvel;
using namespace norvel::test;

class ProblemReportControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MemorySecureStoreGuard> m_store;
    std::unique_ptr<CloudAccountFixture> m_account;
    std::unique_ptr<ProviderContainer> m_c;
    std::unique_ptr<RecordingSettingsUi> m_ui;
    std::unique_ptr<SettingsController> m_ctl;

    // Set by tests on the real store emulator (under the deployed rules), in a project of their own.
    CloudEmulators *m_emu = nullptr;
    QString m_project;
    // Call this before signIn, because signIn and the lookup helpers take the emulator path only
    // once m_emu is set. Each call makes a new project, so idsIn sees only this test's reports.
    void useRealStore(CloudEmulators *emu)
    {
        m_emu = emu;
        m_project = emu->newProject();
        emu->pointDeploymentAt(m_project);
    }

    void signIn(CloudUser user)
    {
        // The token must come from the same backend the test reads from: the emulator's token when
        // m_emu is set, otherwise the fixture cloud's.
        const QString token = m_emu ? CloudEmulators::tokenFor(user.uid) : m_account->cloud.idTokenFor(user.uid);
        // The expiry is the largest qint64, so the session cannot lapse while the test runs.
        m_c->read(cloudAuthProvider).setSession(user, token, {}, std::numeric_limits<qint64>::max());
        // Polls until the signed-in provider reflects the session, so the report flow never starts
        // signed out.
        QTRY_VERIFY(m_c->read(isSignedInProvider).state());
    }

    // Opens the report sheet, types, chooses and sends once; the sheet stays open until the send ends.
    void report(const QString &text, const QString &category = QStringLiteral("bug"))
    {
        // Captures text and category by value because the callback is stored in m_ui and runs
        // later, inside openReportProblem.
        m_ui->onReportSheet = [text, category](ProblemReportController &r) -> QCoro::Task<void> {
            r.setCategory(category);
            r.setText(text);
            // Holding send's task and awaiting it keeps the sheet coroutine alive until the send
            // ends, so runTask returns only after the outcome is known.
            auto sending = r.send();
            co_await std::move(sending);
        };
        runTask(m_ctl->openReportProblem());
    }

    QStringList reportIds() const
    {
        return m_emu ? m_emu->idsIn(m_project, QStringLiteral("feedback_reports"))
                     : m_account->cloud.idsIn(QStringLiteral("feedback_reports"));
    }
    QVariantMap storedReport(const QString &id) const
    {
        const QString path = QStringLiteral("feedback_reports/") + id;
        return m_emu ? m_emu->plain(m_project, path).value_or(QVariantMap()) : m_account->cloud.plain(path);
    }
    // Counts commit requests seen by the fixture cloud; it reads m_account even when m_emu is set,
    // so only fixture-backed tests rely on it.
    int commits() const { return int(m_account->cloud.kinds().count(QStringLiteral("commit"))); }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<MemorySecureStoreGuard>();
        m_account = std::make_unique<CloudAccountFixture>();
        m_c = std::make_unique<ProviderContainer>();
        m_ui = std::make_unique<RecordingSettingsUi>();
        m_ctl = std::make_unique<SettingsController>(settingsCollaborators(*m_c), *m_ui);
    }
    // Resets in reverse order of init, controller first, since it was built from *m_c and *m_ui.
    // Clearing m_emu returns the next test to the fixture backend.
    void cleanup()
    {
        m_emu = nullptr;
        m_ctl.reset();
        m_ui.reset();
        m_c.reset();
        m_account.reset();
        m_store.reset();
    }

    // The stored document must carry the session user, category "bug", the trimmed text, status
    // "open" and a timestamp. The sheet must close once with a thank-you snack, and the text must
    // never be logged.
    void reportIsOneTrimmedDocumentOfTheUser()
    {
        REQUIRE_CLOUD_EMULATORS(emu);
        useRealStore(emu);
        signIn(CloudUser{QStringLiteral("u1"), QStringLiteral("ana@example.org"), QStringLiteral("Ana"), {}});
        LogCapture log;
        report(QStringLiteral("  crash on export  "));
        const QStringList ids = reportIds();
        QCOMPARE(ids.size(), 1);
        // The document id must be exactly 20 ASCII letters or digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{20}$")).match(ids[0]).hasMatch());
        const QVariantMap doc = storedReport(ids[0]);
        QCOMPARE(doc.value("userId").toString(), QStringLiteral("u1"));
        QCOMPARE(doc.value("userEmail").toString(), QStringLiteral("ana@example.org"));
        QCOMPARE(doc.value("userName").toString(), QStringLiteral("Ana"));
        QCOMPARE(doc.value("category").toString(), QStringLiteral("bug"));
        QCOMPARE(doc.value("description").toString(), QStringLiteral("crash on export"));
        QCOMPARE(doc.value("status").toString(), QStringLiteral("open"));
        // createdAt must come back as a DocTimestamp value, not as a string or number.
        QCOMPARE(doc.value("createdAt").metaType(), QMetaType::fromType<DocTimestamp>());
        QCOMPARE(m_ui->reportSheetsClosed, 1);
        QCOMPARE(m_ui->snacks, QStringList{"Thank you! Your report has been sent."});
        QVERIFY(!log.contains(QStringLiteral("crash on export")));
    }

    void userWithoutNameOrEmailSendsEmptyTexts()
    {
        REQUIRE_CLOUD_EMULATORS(emu);
        useRealStore(emu);
        signIn(CloudUser{QStringLiteral("u2"), {}, {}, {}});
        report(QStringLiteral("dark mode please"), QStringLiteral("feature"));
        const QVariantMap doc = storedReport(reportIds().value(0));
        QCOMPARE(doc.value("userEmail").toString(), QString());
        QCOMPARE(doc.value("userName").toString(), QString());
        QCOMPARE(doc.value("category").toString(), QStringLiteral("feature"));
    }

    // Whitespace-only text counts as blank: no commit reaches the fixture cloud, no snack is
    // shown, and the sheet stays open.
    void blankTextSendsNothing()
    {
        signIn(CloudUser{QStringLiteral("u1"), {}, {}, {}});
        report(QStringLiteral(" \n\t "));
        QCOMPARE(commits(), 0);
        QVERIFY(m_ui->snacks.isEmpty());
        QCOMPARE(m_ui->reportSheetsClosed, 0);
    }

    // Builds the controller directly, without the settings flow, to check its input limits.
    void textIsCutAt500()
    {
        ProblemReportService service(m_c->read(documentStoreProvider));
        AuthService auth(m_c->read(cloudAuthProvider));
        RecordingSettingsUi ui;
        ProblemReportController r(service, auth, ui);
        r.setText(QString(600, QLatin1Char('a')));
        // 600 characters come back as 500.
        QCOMPARE(r.text().size(), 500);
        // An emoji across the limit is dropped whole, not cut in half.
        r.setText(QString(499, QLatin1Char('a')) + QString::fromUtf8("😀"));
        // 499 letters plus a two-unit emoji would be 501 UTF-16 units, so the whole pair goes and
        // 499 remain.
        QCOMPARE(r.text(), QString(499, QLatin1Char('a')));
        r.setCategory(QStringLiteral("nonsense"));
        // An unknown category leaves category() reading "bug".
        QCOMPARE(r.category(), QStringLiteral("bug"));
    }

    void serverErrorKeepsTheTextAndSaysWhy()
    {
        signIn(CloudUser{QStringLiteral("u1"), {}, {}, {}});
        // Commit requests fail with status 503, while the test expects the second send to be
        // stored.
        m_account->cloud.addFault({.match = "commit", .status = 503});
        ProblemReportController *open = nullptr;
        bool keptAfterFailure = false;
        // Captures by reference; this is sound only because runTask blocks until the callback has
        // finished.
        m_ui->onReportSheet = [&open, &keptAfterFailure](ProblemReportController &r) -> QCoro::Task<void> {
            open = &r;
            r.setText(QStringLiteral("crash on export"));
            auto first = r.send();
            co_await std::move(first);
            // After the failed send, the controller must be idle and still hold the typed text, so
            // the user can retry.
            keptAfterFailure = !r.isSending() && r.text() == QStringLiteral("crash on export");
            // The retry goes through.
            auto retry = r.send();
            co_await std::move(retry);
        };
        LogCapture log;
        runTask(m_ctl->openReportProblem());
        QVERIFY(open);
        QVERIFY(keptAfterFailure);
        QCOMPARE(m_ui->snacks.size(), 2);
        QVERIFY2(m_ui->snacks[0].startsWith(QStringLiteral("Failed to send report. Please try again.: ")),
                 qPrintable(m_ui->snacks[0]));
        // The error snack must add a reason after the fixed prefix.
        QVERIFY(m_ui->snacks[0].size() > QStringLiteral("Failed to send report. Please try again.: ").size());
        QCOMPARE(m_ui->snacks[1], QStringLiteral("Thank you! Your report has been sent."));
        QVERIFY(log.contains(QStringLiteral("[Feedback] send failed: ")));
        QVERIFY(!log.contains(QStringLiteral("crash on export")));
        // Two sends, one failed, must leave exactly one stored report.
        QCOMPARE(reportIds().size(), 1);
    }

    void signedOutAsksToSignInInstead()
    {
        // The first sign-in prompt is declined and opens nothing; after the second call an account
        // tab opens. The report sheet never appears and nothing is committed.
        m_ui->signInAnswers = {false, true};
        runTask(m_ctl->openReportProblem());
        QCOMPARE(m_ui->signInDialogs, 1);
        QCOMPARE(m_ui->accountTabs, 0);
        runTask(m_ctl->openReportProblem());
        QCOMPARE(m_ui->accountTabs, 1);
        QCOMPARE(m_ui->reportSheets, 0);
        QCOMPARE(commits(), 0);
    }

    // The screen went away during the send: the write still lands, nothing is closed or said.
    void screenGoneDuringSendConfirmsNothing()
    {
        signIn(CloudUser{QStringLiteral("u1"), {}, {}, {}});
        m_account->cloud.delayMs = 100;
        // The 100 ms delay keeps the write in flight while the screen is marked hidden, between
        // starting the send and awaiting it.
        m_ui->onReportSheet = [this](ProblemReportController &r) -> QCoro::Task<void> {
            r.setText(QStringLiteral("late"));
            auto sending = r.send();
            m_ui->shown = false;
            co_await std::move(sending);
        };
        runTask(m_ctl->openReportProblem());
        // The delayed write is still stored even though the screen was gone.
        QCOMPARE(reportIds().size(), 1);
        QVERIFY(m_ui->snacks.isEmpty());
        QCOMPARE(m_ui->reportSheetsClosed, 0);
    }
};

QTEST_MAIN(ProblemReportControllerTest)
#include "problem_report_controller_test.moc"
