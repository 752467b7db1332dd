/*
 * Builds AccountCollaborators as a set of callbacks over the provider container, capturing a
 * pointer to it. Each getter reads its provider's state at the moment it is called, not when the
 * set is built. The account-change question is handed to the cross-account wipe guard, and the
 * sign-out wipe goes through the local data reset service. The watch callbacks attach one onChange
 * to several providers through watchAcrossRebuilds, tied to an owner object.
 */
#include "config/account_collaborators.h"

#include "config/app_locale_provider.h"
#include "config/app_service_providers.h"
#include "config/auth_providers.h"
#include "config/gemini_api_key_notifier.h"
#include "config/local_data_reset_targets.h"
#include "config/monthly_usage_notifier.h"
#include "config/note_providers.h"
#include "config/provider_watch.h"
#include "config/sync_languages_notifier.h"
#include "config/sync_outcome_text.h"
#include "config/sync_providers.h"

namespace norvel {

namespace {
QCoro::Task<LocalDataResetService::Outcome> wipeForSignOut(ProviderContainer *c)
{
    // Taken now: the container may go while the wipe runs.
    QPointer<CrossAccountWipeGuard> guard
        = c->exists(crossAccountWipeGuardProvider) ? &c->read(crossAccountWipeGuardProvider) : nullptr;
    LocalDataResetService::Outcome outcome
        = co_await c->read(localDataResetServiceProvider).wipeFromWidgetRef(localDataResetTargets(*c));
    // The notes a failed wipe of the guard left are gone with the others.
    if (outcome.notesErased && guard)
        guard->forgetPendingWipe();
    co_return outcome;
}
} // namespace

AccountCollaborators accountCollaborators(ProviderContainer &container)
{
    // Every lambda below captures this pointer and looks up its provider again on each call.
    ProviderContainer *c = &container;
    AccountCollaborators w;
    w.auth = lookUp(*c, authServiceProvider);
    w.signedIn = [c] { return c->read(isSignedInProvider).state(); };
    w.displayName = [c] { return c->read(userDisplayNameProvider).state(); };
    w.email = [c] { return c->read(userEmailProvider).state(); };
    w.photoUrl = [c] { return c->read(userPhotoUrlProvider).state(); };
    w.monthlyUsage = [c] { return c->read(monthlyUsageProvider).state(); };
    w.locale = lookUp(*c, appLocaleProvider);
    // Reads the guard provider directly, unlike stopAskingBeforeAccountChange, which first checks
    // that it exists.
    w.waitAccountSettled
        = [c](QString uid) { return c->read(crossAccountWipeGuardProvider).waitSettledFor(std::move(uid)); };
    w.askBeforeAccountChange = [c](AccountChangeUi *ui, std::function<int(const QList<MeetingNote> &)> notesAtRisk,
                                   std::function<int(const QList<MeetingNote> &)> trashedAtRisk) {
        c->read(crossAccountWipeGuardProvider).setQuestion({ui, std::move(notesAtRisk), std::move(trashedAtRisk)});
    };
    w.stopAskingBeforeAccountChange = [c](const AccountChangeUi *ui) {
        // Clears only a guard that already exists; ui is passed on so the guard can tell whose
        // question is being cleared.
        if (c->exists(crossAccountWipeGuardProvider))
            c->read(crossAccountWipeGuardProvider).clearQuestion(ui);
    };
    w.apiKey = lookUp(*c, geminiApiKeyProvider);
    w.syncCoordinator = lookUp(*c, syncCoordinatorProvider);
    w.cloudSyncEnabled = lookUp(*c, cloudSyncEnabledProvider);
    w.syncState = [c] { return c->read(syncStateProvider).state(); };
    w.lastSync = [c] { return c->read(lastSyncProvider).state(); };
    // Gives nullopt until a sync outcome exists, otherwise the lasting text for the latest
    // outcome.
    w.syncMessage = [c]() -> std::optional<QString> {
        const std::optional<SyncCoordinator::Outcome> &last = c->read(lastSyncOutcomeProvider).state();
        return last ? SyncOutcomeText::lasting(*last) : std::nullopt;
    };
    w.syncLanguages = [c] { return c->read(syncLanguagesProvider).state(); };
    // Returns a reference to the provider's own state rather than a copy.
    w.notes = [c]() -> const NoteListState & { return c->read(meetingNotesProvider).state(); };
    w.trashedNotes = [c] { return c->read(meetingNotesProvider).listDeleted(); };
    w.notesNotUploaded = [c] { return c->read(notesNotUploadedProvider).state(); };
    w.wipeLocalData = [c] { return wipeForSignOut(c); };
    // True as soon as any kept-aside copy exists.
    w.keptAsideCopies = [c] { return !keptAsideCopies(*c).isEmpty(); };
    // The same onChange is registered on seven providers (sign-in, name, email, photo, sync state,
    // monthly usage, locale), each tied to owner.
    w.watchAccount = [c](QObject *owner, std::function<void()> onChange) {
        watchAcrossRebuilds(owner, *c, isSignedInProvider, onChange);
        watchAcrossRebuilds(owner, *c, userDisplayNameProvider, onChange);
        watchAcrossRebuilds(owner, *c, userEmailProvider, onChange);
        watchAcrossRebuilds(owner, *c, userPhotoUrlProvider, onChange);
        watchAcrossRebuilds(owner, *c, syncStateProvider, onChange);
        watchAcrossRebuilds(owner, *c, monthlyUsageProvider, onChange);
        watchAcrossRebuilds(owner, *c, appLocaleProvider, onChange);
    };
    // Sign-in, the sync providers and the notes list all share one onChange here, so a change to
    // any of them calls it.
    w.watchSync = [c](QObject *owner, std::function<void()> onChange) {
        watchAcrossRebuilds(owner, *c, isSignedInProvider, onChange);
        watchAcrossRebuilds(owner, *c, syncStateProvider, onChange);
        watchAcrossRebuilds(owner, *c, lastSyncProvider, onChange);
        watchAcrossRebuilds(owner, *c, lastSyncOutcomeProvider, onChange);
        watchAcrossRebuilds(owner, *c, cloudSyncEnabledProvider, onChange);
        watchAcrossRebuilds(owner, *c, syncLanguagesProvider, onChange);
        watchAcrossRebuilds(owner, *c, meetingNotesProvider, onChange);
    };
    return w;
}

} // namespace norvel
