/*
 * Runs the account flows as coroutines over the collaborators and the AccountUi the screen
 * supplies. Sign-in picks a way through the UI and gets a credential, then afterSignIn waits for
 * the account to settle, loads the key, sets the sync switch and starts a sync it does not await.
 * Sign-out sits between the SyncCoordinator's beginSignOut and endSignOut calls, wiping local data
 * before the auth sign-out. Each coroutine keeps a QPointer to the controller and checks it after
 * every co_await, because the screen can delete the controller while it waits. The getters pass
 * collaborator state to the screen, and watchAccount and watchSync turn collaborator changes into
 * this class's signals.
 */
#include "presentation/account/account_controller.h"

#include "config/cloud_sync_enabled_notifier.h"
#include "config/gemini_api_key_notifier.h"
#include "config/notes_not_uploaded_notifier.h"
#include "config/sync_outcome_text.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/utils/log.h"
#include "core/utils/unawaited.h"
#include "presentation/account/auth_error_text.h"
#include "services/auth_exception.h"
#include "services/auth_service.h"
#include "services/sync_coordinator.h"
#include "services/sync_payload_estimator.h"

namespace norvel {

namespace {
// The exception's what() bytes, read as UTF-8.
QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The authorization service's unspecified failure (code 1000) on Apple's side.
bool isAppleUnavailable(const QString &error)
{
    // Either both "AuthorizationError" and "1000" appear anywhere in the text, or the phrase
    // "error 1000" does; any other Apple failure gets the generic sign-in snack.
    return (error.contains(QStringLiteral("AuthorizationError")) && error.contains(QStringLiteral("1000")))
        || error.contains(QStringLiteral("error 1000"));
}
} // namespace

AccountController::AccountController(AccountCollaborators with, AccountUi &ui, QObject *parent)
    : QObject(parent), m_with(std::move(with)), m_ui(ui)
{ }

QCoro::Task<void> AccountController::signIn()
{
    // Deletion while the sheet is open nulls self, so nothing after the co_await touches members.
    QPointer<AccountController> self(this);
    const AuthService &auth = m_with.auth();
    const AccountUi::SignInOffer offer{auth.googleAvailable(), auth.appleAvailable()};
    // No value means no way was picked, and the flow ends without a snack.
    const std::optional<AccountUi::SignInWay> way = co_await m_ui.chooseSignInWay(offer);
    if (!self || !way)
        co_return;
    // All three ways share the overload's error handling and its follow-up, afterSignIn.
    co_await signIn(*way);
}

QCoro::Task<void> AccountController::signIn(AccountUi::SignInWay way)
{
    QPointer<AccountController> self(this);
    AuthService &auth = m_with.auth();
    try {
        std::optional<UserCredential> credential;
        if (way == AccountUi::SignInWay::email) {
            // The dialog stays open through failed tries and shows them; it ends signed in or cancelled.
            m_emailCredential.reset();
            // submitEmail stores m_emailCredential on each successful try, and the reset on the
            // line above keeps a credential from an earlier dialog from being picked up here.
            co_await m_ui.runEmailSignIn([this](AccountUi::EmailForm form) { return submitEmail(std::move(form)); });
            if (!self)
                co_return;
            // std::exchange takes the stored credential and clears the member in one step. A
            // dialog that ends cancelled leaves nullopt, and the check below stops the flow.
            credential = std::exchange(m_emailCredential, std::nullopt);
        } else if (way == AccountUi::SignInWay::google) {
            credential = co_await auth.signInWithGoogle();
        } else {
            credential = co_await auth.signInWithApple();
        }
        // A Google or Apple call that yields no credential also ends here, silently.
        if (!self || !credential)
            co_return;
        co_await afterSignIn(credential->user.uid);
    } catch (const std::exception &e) {
        const QString error = errorText(e);
        // Only Apple errors are logged, and they are logged before the self check, so the line is
        // written even after the screen is gone.
        if (way == AccountUi::SignInWay::apple)
            logLine(QStringLiteral("[Auth] Apple Sign-In error: ") + error);
        if (!self)
            co_return;
        // For Apple's code-1000 failure the user sees a fixed message instead of the raw error
        // text.
        if (way == AccountUi::SignInWay::apple && isAppleUnavailable(error))
            m_ui.showSnack(AppTr::t(QStringLiteral("appleSignInUnavailable")));
        else
            m_ui.showSnack(AppTr::t(QStringLiteral("signInFailed")) + QStringLiteral(": ") + error);
    }
}

// The dialog gets an empty string on success and a localized error text otherwise, which it shows
// while staying open. form.signUp chooses between account creation and sign-in.
QCoro::Task<QString> AccountController::submitEmail(AccountUi::EmailForm form)
{
    QPointer<AccountController> self(this);
    AuthService &auth = m_with.auth();
    try {
        std::optional<UserCredential> credential;
        if (form.signUp)
            credential = co_await auth.signUpWithEmail(form.email, form.password);
        else
            credential = co_await auth.signInWithEmail(form.email, form.password);
        // The credential is kept only while the controller lives; the empty return below still
        // tells the dialog it worked.
        if (self)
            m_emailCredential = credential;
        co_return QString();
    } catch (const AuthException &e) {
        logLine(QStringLiteral("[Auth] E-mail sign-in error: ") + errorText(e));
        // The auth error code picks the message the dialog shows.
        co_return AuthErrorText::forCode(e.code());
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Auth] E-mail sign-in error: ") + errorText(e));
        // Any other exception gets the text AuthErrorText gives an empty code.
        co_return AuthErrorText::forCode(QString());
    }
}

// The snack comes first, before the account is known to be settled.
QCoro::Task<void> AccountController::afterSignIn(QString uid)
{
    QPointer<AccountController> self(this);
    m_ui.showSnack(AppTr::t(QStringLiteral("signedIn")));
    // The key source, the sync switch and the first sync belong to this account: only once the
    // guard has wiped what another account left behind.
    const bool ready = co_await m_with.waitAccountSettled(uid);
    // A false result skips the key, the switch and the first sync altogether.
    if (!self || !ready)
        co_return;
    co_await m_with.apiKey().loadKey();
    if (!self)
        co_return;
    co_await m_with.cloudSyncEnabled().set();
    if (!self)
        co_return;
    // Not awaited: afterSignIn ends here, and performSync shows its own outcome snack.
    unawaited(performSync());
}

// The count is 0 on a load error as well as while loading. Counting is left to
// NotesNotUploadedNotifier, given the last sync time and the not-uploaded record.
int AccountController::notesAtRisk() const
{
    const NoteListState &list = m_with.notes();
    if (list.isLoading() || list.hasError())
        return 0;
    return NotesNotUploadedNotifier::countAtRisk(list.value(), m_with.lastSync(), m_with.notesNotUploaded());
}

// Gated on the live list's state, not the trash's, so both counts go to 0 together.
int AccountController::trashedAtRisk() const
{
    const NoteListState &list = m_with.notes();
    if (list.isLoading() || list.hasError())
        return 0;
    return NotesNotUploadedNotifier::countNotBackedUp(m_with.trashedNotes(), m_with.lastSync(),
                                                      m_with.notesNotUploaded());
}

// While a sign-out runs, a second request opens no dialog. The counts are taken once, when the
// dialog opens.
QCoro::Task<void> AccountController::confirmSignOut()
{
    if (m_signingOut)
        co_return;
    QPointer<AccountController> self(this);
    const bool confirmed = co_await m_ui.confirmSignOut(notesAtRisk(), trashedAtRisk(), m_with.keptAsideCopies());
    if (!self || !confirmed)
        co_return;
    co_await signOut();
}

// m_signingOut blocks re-entry, and through signingOutChanged it drives the account tab's busy
// state.
QCoro::Task<void> AccountController::signOut()
{
    if (m_signingOut)
        co_return;
    QPointer<AccountController> self(this);
    m_signingOut = true;
    Q_EMIT signingOutChanged();
    // What it reaches outlives this controller; the wipe goes on if the screen closes meanwhile.
    const AccountCollaborators with = m_with;
    // Taken from the copy, so it stays reachable after the controller is deleted.
    SyncCoordinator &coordinator = with.syncCoordinator();
    // A sync still running would write the account's notes back after the wipe: it ends first, and
    // none starts until the account is gone.
    co_await coordinator.beginSignOut();
    // The wipe runs only after beginSignOut has returned, so no sync is writing while it erases.
    const LocalDataResetService::Outcome wiped = co_await with.wipeLocalData();
    if (!wiped.notesErased) {
        // Nothing was erased: signed out, the account's notes would stay behind for whoever signs in next.
        logLine(QStringLiteral("[Account] Sign-out stopped: the notes on this device could not be erased"));
        // The snack needs the screen, but the log line above does not.
        if (self)
            m_ui.showSnack(AppTr::t(QStringLiteral("signOutFailed")) + QStringLiteral(": ")
                           + AppTr::t(QStringLiteral("signOutNotesNotErased")));
    } else {
        try {
            // The auth sign-out is reached only after the wipe reported its notes erased.
            co_await with.auth().signOut();
            // The question promised these were erased: what stayed is named.
            if (self && !wiped.left.isEmpty())
                m_ui.showSnack(AppTr::t(QStringLiteral("signedOutFilesLeft"),
                                        {{QStringLiteral("count"), QString::number(wiped.left.size())},
                                         {QStringLiteral("files"), wiped.left.join(QStringLiteral(", "))}}));
            else if (self)
                m_ui.showSnack(AppTr::t(QStringLiteral("signedOut")));
        } catch (const std::exception &e) {
            // The notes are already erased by this point; only the auth call failed.
            logLine(QStringLiteral("[Account] Sign-out error: ") + errorText(e));
            if (self)
                m_ui.showSnack(AppTr::t(QStringLiteral("signOutFailed")) + QStringLiteral(": ") + errorText(e));
        }
    }
    // Reached on both branches and even after the controller is gone, this ends the block that
    // beginSignOut started.
    coordinator.endSignOut();
    if (!self)
        co_return;
    // The flag is cleared only on a live controller; a deleted one has nothing left to show.
    m_signingOut = false;
    Q_EMIT signingOutChanged();
}

// The retries of 1000, 2000 and 4000 ms give at most four attempts. The outcome, success or not,
// becomes a snack through SyncOutcomeText.
QCoro::Task<void> AccountController::performSync()
{
    QPointer<AccountController> self(this);
    SyncCoordinator::Request request; // the notes' own fields only
    request.retryDelaysMs = manualSyncRetryDelaysMs;
    const SyncCoordinator::Outcome outcome = co_await m_with.syncCoordinator().sync(request);
    if (self)
        m_ui.showSnack(SyncOutcomeText::snack(outcome));
}

QCoro::Task<void> AccountController::toggleCloudSync()
{
    QPointer<AccountController> self(this);
    CloudSyncEnabledNotifier &enabled = m_with.cloudSyncEnabled();
    co_await enabled.toggle();
    if (!self)
        co_return;
    // The state is read after the toggle has completed, so the snack names the new setting.
    const bool on = enabled.state();
    m_ui.showSnack(AppTr::t(on ? QStringLiteral("cloudSyncEnabled") : QStringLiteral("cloudSyncDisabled")));
    // A sync starts only when the switch turned on and an account is signed in.
    if (on && m_with.signedIn())
        unawaited(performSync());
}

void AccountController::watchAccount()
{
    // Each change the collaborators report comes back out as accountChanged.
    m_with.watchAccount(this, [this] { Q_EMIT accountChanged(); });
}

bool AccountController::signedIn() const
{
    return m_with.signedIn();
}

bool AccountController::syncing() const
{
    return syncState() == SyncState::syncing;
}

QString AccountController::displayName() const
{
    return m_with.displayName();
}

std::optional<QString> AccountController::email() const
{
    return m_with.email();
}

QString AccountController::photoUrl() const
{
    return m_with.photoUrl().value_or(QString());
}

MonthlyUsage AccountController::monthlyUsage() const
{
    return m_with.monthlyUsage();
}

void AccountController::watchSync()
{
    m_with.watchSync(this, [this] { Q_EMIT syncChanged(); });
    // Locale changes are tied to watchSync too, so the screen's single watchSync call also follows
    // the language.
    connect(&m_with.locale(), &NotifierBase::changed, this, &AccountController::localeChanged);
}

SyncState AccountController::syncState() const
{
    return m_with.syncState();
}

std::optional<DateTime> AccountController::lastSync() const
{
    return m_with.lastSync();
}

std::optional<QString> AccountController::syncMessage() const
{
    // No message while a sync runs, so an old failure text is not shown next to the running sync.
    if (syncing())
        return std::nullopt;
    return m_with.syncMessage();
}

bool AccountController::cloudSyncEnabled() const
{
    return m_with.cloudSyncEnabled().state();
}

// While the list loads or has failed, valueOrNull is null and the estimate runs over an empty
// list.
qint64 AccountController::cloudBytes() const
{
    const NoteListState &notes = m_with.notes();
    static const QList<MeetingNote> none;
    // The static empty list gives the reference a target that outlives the call.
    const QList<MeetingNote> &live = notes.valueOrNull() ? *notes.valueOrNull() : none;
    return SyncPayloadEstimator::estimateBytes(live, m_with.syncLanguages());
}

void AccountController::requestSync()
{
    // A tap during a sync does nothing.
    if (!syncing())
        unawaited(performSync());
}

// The lambdas hold a QPointer and return 0 once the controller is gone. While it lives, they count
// the notes the guard passes in with the same notifier functions the sign-out uses.
void AccountController::askBeforeAccountChange(AccountChangeUi *ui)
{
    const QPointer<AccountController> controller(this);
    m_with.askBeforeAccountChange(
        ui,
        [controller](const QList<MeetingNote> &notes) {
            return controller ? NotesNotUploadedNotifier::countAtRisk(notes, controller->m_with.lastSync(),
                                                                      controller->m_with.notesNotUploaded())
                              : 0;
        },
        [controller](const QList<MeetingNote> &notes) {
            return controller ? NotesNotUploadedNotifier::countNotBackedUp(notes, controller->m_with.lastSync(),
                                                                           controller->m_with.notesNotUploaded())
                              : 0;
        });
}

// Registrations made through askBeforeAccountChange are undone by passing the same ui.
void AccountController::stopAskingBeforeAccountChange(AccountChangeUi *ui)
{
    m_with.stopAskingBeforeAccountChange(ui);
}

} // namespace norvel
