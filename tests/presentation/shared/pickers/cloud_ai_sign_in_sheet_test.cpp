/*
 * Tests the sign-in sheet shown before cloud AI use, with the auth service replaced by
 * ScriptedAuth. Each sign-in blocks until the test releases it and then yields a credential, a
 * cancel or an exception. open starts showCloudAiSignInSheet and records its SignInOutcome in
 * m_outcome when the task ends. The sheet resolves on a credential, on dismissal or on the
 * fallback button. The tests check that buttons are disabled while a sign-in runs, which error
 * texts become which snack bar message, that the fallback button exists only when allowed, and
 * that an answer arriving after dismissal shows nothing.
 */
#include "config/auth_providers.h"
#include "core/l10n/app_tr.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/pickers/cloud_ai_sign_in_sheet.h"
#include "sheet_fixture.h"

#include <QCoro/QCoroSignal>
#include <QPushButton>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

// Holds only the signal that wakes a waiting ScriptedAuth::answer, so the wait can be awaited with
// qCoro.
class SignInGate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void go();
};

namespace {

// Sign-in whose outcome the test decides: it waits until released, then answers.
class ScriptedAuth : public AuthService
{
public:
    using AuthService::AuthService;
    enum class Result { credential, cancelled, error };
    Result result = Result::credential;
    QString error;
    // Counts calls to answer, letting a test prove that a second tap started no new sign-in.
    int calls = 0;
    SignInGate gate;
    // Set by release and cleared by answer once consumed, so each release lets exactly one waiting
    // sign-in finish.
    bool released = false;

    // Both providers report available, so both buttons are shown enabled.
    bool googleAvailable() const override { return true; }
    bool appleAvailable() const override { return true; }
    QCoro::Task<std::optional<UserCredential>> signInWithGoogle() override { return answer(); }
    QCoro::Task<std::optional<UserCredential>> signInWithApple() override { return answer(); }

    void release()
    {
        // The flag is set before emitting, so both a sign-in woken by go and one that starts later
        // see it.
        released = true;
        Q_EMIT gate.go();
    }

private:
    QCoro::Task<std::optional<UserCredential>> answer()
    {
        ++calls;
        // The loop rechecks the flag after each signal instead of trusting the wake-up alone.
        while (!released)
            co_await qCoro(&gate, &SignInGate::go);
        released = false;
        // The error path throws, so the sheet receives an exception carrying the test's message
        // text.
        if (result == Result::error)
            throw std::runtime_error(error.toStdString());
        if (result == Result::cancelled)
            co_return std::nullopt;
        // Any credential counts as signed in; only the first field of the user is filled.
        co_return UserCredential{CloudUser{QStringLiteral("u1"), {}, {}, {}}};
    }
};

} // namespace

class CloudAiSignInSheetTest : public QObject, public SheetFixture
{
    Q_OBJECT

    ScriptedAuth *m_auth = nullptr;
    std::optional<SignInOutcome> m_outcome;
    // The running sheet task is held in an optional so cleanup can destroy it at a chosen point.
    std::optional<QCoro::Task<void>> m_task;

    CloudAiSignInSheet *open(bool allowFallback)
    {
        m_task.emplace(storeWhenDone(
            showCloudAiSignInSheet(m_window.get(), m_c->read(authServiceProvider), allowFallback), &m_outcome));
        return m_window->findChild<CloudAiSignInSheet *>();
    }

    bool buttonsEnabled(CloudAiSignInSheet *s) const
    {
        return s->appleButton()->isEnabled() && s->googleButton()->isEnabled()
            && (!s->fallbackButton() || s->fallbackButton()->isEnabled());
    }

private slots:
    void init()
    {
        QVERIFY(setUpSheetWindow());
        // The override makes the sheet receive a ScriptedAuth. The container owns it through the
        // shared pointer, while m_auth keeps a raw pointer for the test.
        m_c->overrideWith(authServiceProvider, [this](ProviderContainer &c) {
            auto a = std::make_shared<ScriptedAuth>(c.read(cloudAuthProvider));
            m_auth = a.get();
            return std::static_pointer_cast<AuthService>(a);
        });
        m_outcome.reset();
    }

    void cleanup()
    {
        m_window.reset();
        m_task.reset(); // after the sheet, before the container it reads
        tearDownSheetWindow();
    }

    void tapOutsideIsDismissed()
    {
        CloudAiSignInSheet *sheet = open(true);
        QVERIFY(sheet && sheet->fallbackButton());
        // Dismissing resolves as dismissed even when a fallback is offered.
        m_window->findChild<BottomSheet *>()->dismiss();
        QTRY_COMPARE(m_outcome, std::optional<SignInOutcome>(SignInOutcome::dismissed));
    }

    void fallbackOnlyWhenAllowed()
    {
        CloudAiSignInSheet *sheet = open(false);
        QVERIFY(!sheet->fallbackButton());
        // Also checks by object name that no hidden fallback button exists.
        QVERIFY(!sheet->findChild<QPushButton *>("fallback"));
        m_window->findChild<BottomSheet *>()->dismiss();
        QTRY_VERIFY(m_outcome);
        // Cleared so that the second run's outcome is read fresh.
        m_outcome.reset();
        sheet = open(true);
        sheet->fallbackButton()->click();
        QTRY_COMPARE(m_outcome, std::optional<SignInOutcome>(SignInOutcome::fellBack));
    }

    void signIn_data()
    {
        QTest::addColumn<bool>("apple");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("snack"); // empty: none; the sheet closes only on a credential
        const QString unavailable = AppTr::t(QStringLiteral("appleSignInUnavailable"));
        const QString failed = AppTr::t(QStringLiteral("signInFailed"));
        QTest::newRow("apple signed in") << true << int(ScriptedAuth::Result::credential) << ""
                                         << "";
        QTest::newRow("google signed in") << false << int(ScriptedAuth::Result::credential) << ""
                                          << "";
        QTest::newRow("apple cancelled") << true << int(ScriptedAuth::Result::cancelled) << ""
                                         << "";
        QTest::newRow("google cancelled") << false << int(ScriptedAuth::Result::cancelled) << ""
                                          << "";
        // Only Apple errors whose text carries the 1000 code or the unknown authorization code map
        // to the unavailable message. Any other error, and every Google error, shows the generic
        // failure text with the message appended after a colon, e.g. "network down" gives failed +
        // ": network down".
        QTest::newRow("apple error 1000") << true << int(ScriptedAuth::Result::error)
                                          << "The operation couldn't be completed. (error 1000.)" << unavailable;
        QTest::newRow("apple unknown code")
            << true << int(ScriptedAuth::Result::error)
            << "SignInWithAppleAuthorizationError(AuthorizationErrorCode.unknown)" << unavailable;
        QTest::newRow("apple other error")
            << true << int(ScriptedAuth::Result::error) << "network down" << failed + ": network down";
        QTest::newRow("google error 1000 is generic")
            << false << int(ScriptedAuth::Result::error) << "error 1000" << failed + ": error 1000";
    }

    void signIn()
    {
        QFETCH(bool, apple);
        QFETCH(int, result);
        QFETCH(QString, error);
        QFETCH(QString, snack);
        CloudAiSignInSheet *sheet = open(true);
        (apple ? sheet->appleButton() : sheet->googleButton())->click();
        // While it runs, every button is disabled; a second tap starts nothing.
        QVERIFY(sheet->isBusy());
        QVERIFY(!sheet->appleButton()->isEnabled() && !sheet->googleButton()->isEnabled()
                && !sheet->fallbackButton()->isEnabled());
        // The result is set after the click; answer reads it only once released.
        m_auth->result = ScriptedAuth::Result(result);
        m_auth->error = error;
        m_auth->release();
        if (ScriptedAuth::Result(result) == ScriptedAuth::Result::credential) {
            QTRY_COMPARE(m_outcome, std::optional<SignInOutcome>(SignInOutcome::signedIn));
            return;
        }
        // On cancel or error the sheet stays open: busy clears, the buttons re-enable and no
        // outcome is recorded.
        QTRY_VERIFY(!sheet->isBusy());
        QVERIFY(buttonsEnabled(sheet));
        QVERIFY(!m_outcome);
        SnackBar *bar = SnackBar::current(m_window.get());
        // A cancelled sign-in shows no snack bar, so its expected text is empty.
        QCOMPARE(bar ? bar->text() : QString(), snack);
        QCOMPARE(m_auth->calls, 1);
    }

    // A sign-in that ends after the sheet was closed changes nothing.
    void lateAnswerAfterDismissal()
    {
        CloudAiSignInSheet *sheet = open(true);
        // The sign-in is still blocked in answer when the sheet is dismissed, so its result
        // arrives after the sheet has resolved.
        sheet->googleButton()->click();
        m_window->findChild<BottomSheet *>()->dismiss();
        QTRY_COMPARE(m_outcome, std::optional<SignInOutcome>(SignInOutcome::dismissed));
        m_auth->result = ScriptedAuth::Result::error;
        m_auth->error = QStringLiteral("late");
        m_auth->release();
        // Gives the late error time to surface; no snack bar may appear for it.
        QTest::qWait(50);
        QVERIFY(!SnackBar::current(m_window.get()));
    }
};

QTEST_MAIN(CloudAiSignInSheetTest)
#include "cloud_ai_sign_in_sheet_test.moc"
