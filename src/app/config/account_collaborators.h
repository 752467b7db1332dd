#pragma once

#include "core/utils/date_time.h"
#include "data/repositories/meeting_notes_notifier.h"
#include "services/local_data_reset_service.h"
#include "services/monthly_usage.h"
#include "services/sync_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace norvel {

class AccountChangeUi;
class AppLocaleNotifier;
class AuthService;
class CloudSyncEnabledNotifier;
class GeminiApiKeyNotifier;
class ProviderContainer;
class SyncCoordinator;

// What the More tab's account flows reach: the sign-in and the account it shows, the wipe guard, the sync
// and its switch, and the notes not yet in the cloud. Looked up at each use: a local wipe or a sign-in
// may rebuild some of them.
struct AccountCollaborators
{
    std::function<AuthService &()> auth;
    std::function<bool()> signedIn;
    std::function<QString()> displayName;
    std::function<std::optional<QString>()> email;
    std::function<std::optional<QString>()> photoUrl;
    std::function<MonthlyUsage()> monthlyUsage;
    std::function<AppLocaleNotifier &()> locale;
    // The wipe guard: true once it has settled for uid; the question it asks before another account's
    // sign-in erases notes; forgetting it leaves a guard never built alone.
    std::function<QCoro::Task<bool>(QString uid)> waitAccountSettled;
    std::function<void(AccountChangeUi *ui, std::function<int(const QList<MeetingNote> &)> notesAtRisk,
                       std::function<int(const QList<MeetingNote> &)> trashedAtRisk)>
        askBeforeAccountChange;
    std::function<void(const AccountChangeUi *ui)> stopAskingBeforeAccountChange;
    std::function<GeminiApiKeyNotifier &()> apiKey;
    std::function<SyncCoordinator &()> syncCoordinator;
    std::function<CloudSyncEnabledNotifier &()> cloudSyncEnabled;
    std::function<SyncState()> syncState;
    std::function<std::optional<DateTime>()> lastSync;
    // What the latest sync of any flow left to say (SyncOutcomeText::lasting), in the UI language.
    std::function<std::optional<QString>()> syncMessage;
    std::function<QStringList()> syncLanguages;
    std::function<const NoteListState &()> notes;
    std::function<QList<MeetingNote>()> trashedNotes;
    std::function<QStringList()> notesNotUploaded;
    // The sign-out's wipe of this device's data, and whether it finds copies of damaged files kept aside.
    std::function<QCoro::Task<LocalDataResetService::Outcome>()> wipeLocalData;
    std::function<bool()> keptAsideCopies;
    // Call onChange, for as long as owner lives, at each change of what the account tab shows (the
    // account, the sync state, the usage, the UI language) or of what the sync card and storage meter
    // show (the sync, its switch and languages, the notes); also once a rebuilt notifier replaces one.
    std::function<void(QObject *owner, std::function<void()> onChange)> watchAccount;
    std::function<void(QObject *owner, std::function<void()> onChange)> watchSync;
};

AccountCollaborators accountCollaborators(ProviderContainer &container);

} // namespace norvel
