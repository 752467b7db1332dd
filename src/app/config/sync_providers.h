#pragma once

#include "config/auth_providers.h"
#include "config/cloud_sync_enabled_notifier.h"
#include "config/force_update_provider.h"
#include "config/last_sync_notifier.h"
#include "config/note_providers.h"
#include "config/sync_service_provider.h"
#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"
#include "services/sync_coordinator.h"
#include "services/sync_state.h"

namespace norvel {

inline const Provider<CloudSyncEnabledNotifier> cloudSyncEnabledProvider{
    "cloudSyncEnabledProvider", [](ProviderContainer &) { return std::make_shared<CloudSyncEnabledNotifier>(); }};
inline const Provider<LastSyncNotifier> lastSyncProvider{
    "lastSyncProvider", [](ProviderContainer &) { return std::make_shared<LastSyncNotifier>(); }};
using SyncStateNotifier = Notifier<SyncState>;
inline const Provider<SyncStateNotifier> syncStateProvider{
    "syncStateProvider", [](ProviderContainer &) { return std::make_shared<SyncStateNotifier>(SyncState::idle); }};
// How the latest sync of any flow ended (none before the first one of this run): what the sync card tells
// after an automatic sync, which has no snack of its own.
using SyncOutcomeNotifier = Notifier<std::optional<SyncCoordinator::Outcome>>;
inline const Provider<SyncOutcomeNotifier> lastSyncOutcomeProvider{
    "lastSyncOutcomeProvider", [](ProviderContainer &) { return std::make_shared<SyncOutcomeNotifier>(); }};

// The wipe guard's readyFor; a guard that could not erase the previous account's notes pauses the sync
// with its own message.
[[nodiscard]] QCoro::Task<bool> syncReadyFor(ProviderContainer *container, QString uid);

// The one sync runner every flow goes through (automatic, Notes tab, More tab).
inline const Provider<SyncCoordinator> syncCoordinatorProvider{
    "syncCoordinatorProvider", [](ProviderContainer &c) {
        ProviderContainer *container = &c;
        SyncCoordinator::Collaborators with;
        with.service = [container]() -> FirestoreSyncService & { return container->read(syncServiceProvider); };
        with.repository
            = [container]() -> MeetingNoteRepository & { return container->read(meetingNoteRepositoryProvider); };
        with.reloadNotes = [container] { container->read(meetingNotesProvider).load(); };
        const CloudAuth *auth = &c.read(cloudAuthProvider);
        with.uid = [auth]() -> std::optional<QString> {
            const auto user = auth->currentUser();
            return user ? std::optional<QString>(user->uid) : std::nullopt;
        };
        with.generation = [auth] { return auth->generation(); };
        with.readyFor = [container](QString uid) { return syncReadyFor(container, uid); };
        with.outdated = [container] { return container->read(forceUpdateRequiredProvider).state(); };
        with.setState = [container](SyncState s) { container->read(syncStateProvider).setState(s); };
        with.finished
            = [container](const SyncCoordinator::Outcome &o) { container->read(lastSyncOutcomeProvider).setState(o); };
        with.markSynced = [container](DateTime startedAt, QStringList notUploaded) -> QCoro::Task<void> {
            NotesNotUploadedNotifier &left = container->read(notesNotUploadedProvider);
            // A cloud copy deleted while the sync ran may still have been in what it fetched.
            for (const QString &id : left.addedSince(startedAt)) {
                if (!notUploaded.contains(id))
                    notUploaded.append(id);
            }
            auto leftOut = left.update(std::move(notUploaded));
            co_await std::move(leftOut);
            auto stamp = container->read(lastSyncProvider).update(startedAt);
            co_await std::move(stamp);
        };
        return std::make_shared<SyncCoordinator>(std::move(with));
    }};

} // namespace norvel
