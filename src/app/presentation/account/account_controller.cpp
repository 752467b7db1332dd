#include "presentation/account/account_controller.h"

#include "config/account_change_ui.h"
#include "config/app_locale_provider.h"
#include "config/app_service_providers.h"
#include "config/auth_providers.h"
#include "config/gemini_api_key_notifier.h"
#include "config/local_data_reset_targets.h"
#include "config/monthly_usage_notifier.h"
#include "config/sync_languages_notifier.h"
#include "config/sync_outcome_text.h"
#include "config/sync_providers.h"
#include "core/l10n/app_tr.h"
#include "core/utils/log.h"
#include "core/utils/unawaited.h"
#include "presentation/account/auth_error_text.h"
#include "presentation/account/provider_watch.h"
#include "services/auth_exception.h"
#include "services/sync_payload_estimator.h"

namespace norvel {

namespace {
QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The authorization service's unspecified failure (code 1000) on Apple's side.
bool isAppleUnavailable(const QString &error)
{
    return (error.contains(QStringLiteral("AuthorizationError")) && error.contains(QStringLiteral("1000")))
        || error.contains(QStringLiteral("error 1000"));
}
} // namespace

AccountController::AccountController(ProviderContainer &container, AccountUi &ui, QObject *parent)
    : QObject(parent), m_container(container), m_ui(ui)
{ }

QCoro::Task<void> AccountController::signIn()
{
    QPointer<AccountController> self(this);
    const AuthService &auth = m_container.read(authServiceProvider);
    const AccountUi::SignInOffer offer{auth.googleAvailable(), auth.appleAvailable()};
    const std::optional<AccountUi::SignInWay> way = co_await m_ui.chooseSignInWay(offer);
    if (!self || !way)
        co_return;
    co_await signIn(*way);
}

QCoro::Task<void> AccountController::signIn(AccountUi::SignInWay way)
{
    QPointer<AccountController> self(this);
    AuthService &auth = m_container.read(authServiceProvider);
    try {
        std::optional<UserCredential> credential;
        if (way == AccountUi::SignInWay::email) {
            // The dialog stays open through failed tries and shows them; it ends signed in or cancelled.
            m_emailCredential.reset();
            co_await m_ui.runEmailSignIn([this](AccountUi::EmailForm form) { return submitEmail(std::move(form)); });
            if (!self)
                co_return;
            credential = std::exchange(m_emailCredential, std::nullopt);
        } else if (way == AccountUi::SignInWay::google) {
            credential = co_await auth.signInWithGoogle();
        } else {
            credential = co_await auth.signInWithApple();
        }
        if (!self || !credential)
            co_return;
        co_await afterSignIn(credential->user.uid);
    } catch (const std::exception &e) {
        const QString error = errorText(e);
        if (way == AccountUi::SignInWay::apple)
            logLine(QStringLiteral("[Auth] Apple Sign-In error: ") + error);
        if (!self)
            co_return;
        if (way == AccountUi::SignInWay::apple && isAppleUnavailable(error))
            m_ui.showSnack(AppTr::t(QStringLiteral("appleSignInUnavailable")));
        else
            m_ui.showSnack(AppTr::t(QStringLiteral("signInFailed")) + QStringLiteral(": ") + error);
    }
}

QCoro::Task<QString> AccountController::submitEmail(AccountUi::EmailForm form)
{
    QPointer<AccountController> self(this);
    AuthService &auth = m_container.read(authServiceProvider);
    try {
        std::optional<UserCredential> credential;
        if (form.signUp)
            credential = co_await auth.signUpWithEmail(form.email, form.password);
        else
            credential = co_await auth.signInWithEmail(form.email, form.password);
        if (self)
            m_emailCredential = credential;
        co_return QString();
    } catch (const AuthException &e) {
        logLine(QStringLiteral("[Auth] E-mail sign-in error: ") + errorText(e));
        co_return AuthErrorText::forCode(e.code());
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Auth] E-mail sign-in error: ") + errorText(e));
        co_return AuthErrorText::forCode(QString());
    }
}

QCoro::Task<void> AccountController::afterSignIn(QString uid)
{
    QPointer<AccountController> self(this);
    m_ui.showSnack(AppTr::t(QStringLiteral("signedIn")));
    // The key source, the sync switch and the first sync belong to this account: only once the
    // guard has wiped what another account left behind.
    const bool ready = co_await m_container.read(crossAccountWipeGuardProvider).waitSettledFor(uid);
    if (!self || !ready)
        co_return;
    co_await m_container.read(geminiApiKeyProvider).loadKey();
    if (!self)
        co_return;
    co_await m_container.read(cloudSyncEnabledProvider).set();
    if (!self)
        co_return;
    unawaited(performSync());
}

int AccountController::notesAtRisk() const
{
    const NoteListState &list = m_container.read(meetingNotesProvider).state();
    if (list.isLoading() || list.hasError())
        return 0;
    return NotesNotUploadedNotifier::countAtRisk(list.value(), m_container.read(lastSyncProvider).state(),
                                                 m_container.read(notesNotUploadedProvider).state());
}

QCoro::Task<void> AccountController::confirmSignOut()
{
    if (m_signingOut)
        co_return;
    QPointer<AccountController> self(this);
    const bool confirmed = co_await m_ui.confirmSignOut(notesAtRisk());
    if (!self || !confirmed)
        co_return;
    co_await signOut();
}

QCoro::Task<void> AccountController::signOut()
{
    if (m_signingOut)
        co_return;
    QPointer<AccountController> self(this);
    m_signingOut = true;
    Q_EMIT signingOutChanged();
    // The container outlives this controller; the wipe goes on if the screen closes meanwhile.
    ProviderContainer &container = m_container;
    SyncCoordinator &coordinator = container.read(syncCoordinatorProvider);
    // A sync still running would write the account's notes back after the wipe: it ends first, and
    // none starts until the account is gone.
    co_await coordinator.beginSignOut();
    co_await container.read(localDataResetServiceProvider).wipeFromWidgetRef(localDataResetTargets(container));
    try {
        co_await container.read(authServiceProvider).signOut();
        if (self)
            m_ui.showSnack(AppTr::t(QStringLiteral("signedOut")));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Account] Sign-out error: ") + errorText(e));
        if (self)
            m_ui.showSnack(AppTr::t(QStringLiteral("signOutFailed")) + QStringLiteral(": ") + errorText(e));
    }
    coordinator.endSignOut();
    if (!self)
        co_return;
    m_signingOut = false;
    Q_EMIT signingOutChanged();
}

QCoro::Task<void> AccountController::performSync()
{
    QPointer<AccountController> self(this);
    SyncCoordinator::Request request; // the notes' own fields only
    request.retryDelaysMs = manualSyncRetryDelaysMs;
    const SyncCoordinator::Outcome outcome = co_await m_container.read(syncCoordinatorProvider).sync(request);
    if (self)
        m_ui.showSnack(SyncOutcomeText::snack(outcome));
}

QCoro::Task<void> AccountController::toggleCloudSync()
{
    QPointer<AccountController> self(this);
    CloudSyncEnabledNotifier &enabled = m_container.read(cloudSyncEnabledProvider);
    co_await enabled.toggle();
    if (!self)
        co_return;
    const bool on = enabled.state();
    m_ui.showSnack(AppTr::t(on ? QStringLiteral("cloudSyncEnabled") : QStringLiteral("cloudSyncDisabled")));
    if (on && m_container.read(isSignedInProvider).state())
        unawaited(performSync());
}

void AccountController::watchAccount()
{
    const auto changed = [this] { Q_EMIT accountChanged(); };
    watchAcrossRebuilds(this, m_container, isSignedInProvider, changed);
    watchAcrossRebuilds(this, m_container, userDisplayNameProvider, changed);
    watchAcrossRebuilds(this, m_container, userEmailProvider, changed);
    watchAcrossRebuilds(this, m_container, userPhotoUrlProvider, changed);
    watchAcrossRebuilds(this, m_container, syncStateProvider, changed);
    watchAcrossRebuilds(this, m_container, monthlyUsageProvider, changed);
    watchAcrossRebuilds(this, m_container, appLocaleProvider, changed);
}

bool AccountController::signedIn() const
{
    return m_container.read(isSignedInProvider).state();
}

bool AccountController::syncing() const
{
    return syncState() == SyncState::syncing;
}

QString AccountController::displayName() const
{
    return m_container.read(userDisplayNameProvider).state();
}

std::optional<QString> AccountController::email() const
{
    return m_container.read(userEmailProvider).state();
}

QString AccountController::photoUrl() const
{
    return m_container.read(userPhotoUrlProvider).state().value_or(QString());
}

MonthlyUsage AccountController::monthlyUsage() const
{
    return m_container.read(monthlyUsageProvider).state();
}

void AccountController::watchSync()
{
    const auto changed = [this] { Q_EMIT syncChanged(); };
    watchAcrossRebuilds(this, m_container, isSignedInProvider, changed);
    watchAcrossRebuilds(this, m_container, syncStateProvider, changed);
    watchAcrossRebuilds(this, m_container, lastSyncProvider, changed);
    watchAcrossRebuilds(this, m_container, cloudSyncEnabledProvider, changed);
    watchAcrossRebuilds(this, m_container, syncLanguagesProvider, changed);
    watchAcrossRebuilds(this, m_container, meetingNotesProvider, changed);
    connect(&m_container.read(appLocaleProvider), &NotifierBase::changed, this, &AccountController::localeChanged);
}

SyncState AccountController::syncState() const
{
    return m_container.read(syncStateProvider).state();
}

std::optional<DateTime> AccountController::lastSync() const
{
    return m_container.read(lastSyncProvider).state();
}

bool AccountController::cloudSyncEnabled() const
{
    return m_container.read(cloudSyncEnabledProvider).state();
}

qint64 AccountController::cloudBytes() const
{
    const NoteListState &notes = m_container.read(meetingNotesProvider).state();
    static const QList<MeetingNote> none;
    const QList<MeetingNote> &live = notes.valueOrNull() ? *notes.valueOrNull() : none;
    return SyncPayloadEstimator::estimateBytes(live, m_container.read(syncLanguagesProvider).state());
}

void AccountController::requestSync()
{
    if (!syncing())
        unawaited(performSync());
}

void AccountController::askBeforeAccountChange(AccountChangeUi *ui)
{
    m_container.read(crossAccountWipeGuardProvider).setQuestion({ui, [controller = QPointer<AccountController>(this)] {
                                                                     return controller ? controller->notesAtRisk() : 0;
                                                                 }});
}

void AccountController::stopAskingBeforeAccountChange(AccountChangeUi *ui)
{
    if (m_container.exists(crossAccountWipeGuardProvider))
        m_container.read(crossAccountWipeGuardProvider).clearQuestion(ui);
}

} // namespace norvel
