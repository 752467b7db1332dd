#pragma once

#include "config/app_service_providers.h"
#include "config/notes_not_uploaded_notifier.h"
#include "config/sync_service_provider.h"
#include "core/utils/provider_container.h"
#include "data/repositories/meeting_note_repository.h"
#include "data/repositories/meeting_notes_notifier.h"

#include <functional>

namespace norvel {

// The one note store; created on first use and never disposed before the container.
inline const Provider<MeetingNoteRepository> meetingNoteRepositoryProvider{
    "meetingNoteRepositoryProvider", [](ProviderContainer &) { return std::make_shared<MeetingNoteRepository>(); }};

// The ids of notes here the cloud does not hold (see NotesNotUploadedNotifier).
inline const Provider<NotesNotUploadedNotifier> notesNotUploadedProvider{
    "notesNotUploadedProvider", [](ProviderContainer &) { return std::make_shared<NotesNotUploadedNotifier>(); }};

// How the note list deletes a note's cloud copy (nothing while signed out). A failure is thrown to the
// caller, which logs it.
struct CloudNoteDeleter
{
    std::function<QCoro::Task<void>(QString noteId)> deleteNote;
};

// A note still in the trash here is marked as not in the cloud first: restored later, it is not backed
// up. Marked also when the deletion then fails, which only costs a warning until the next sync.
[[nodiscard]] inline QCoro::Task<void> deleteCloudNote(ProviderContainer *container, FirestoreSyncService *sync,
                                                       QString id)
{
    MeetingNoteRepository *repo = &container->read(meetingNoteRepositoryProvider);
    if (repo->getById(id)) {
        auto marking = container->read(notesNotUploadedProvider).add(id, [repo](const QString &kept) {
            return repo->getById(kept).has_value();
        });
        co_await std::move(marking);
    }
    auto deleting = sync->deleteNote(std::move(id));
    co_await std::move(deleting);
}

inline const Provider<CloudNoteDeleter> cloudNoteDeleterProvider{
    "cloudNoteDeleterProvider", [](ProviderContainer &c) {
        ProviderContainer *container = &c;
        FirestoreSyncService *sync = &c.read(syncServiceProvider);
        return std::make_shared<CloudNoteDeleter>(CloudNoteDeleter{
            [container, sync](QString id) { return deleteCloudNote(container, sync, std::move(id)); }});
    }};

// The live note list every view watches.
inline const Provider<MeetingNotesNotifier> meetingNotesProvider{
    "meetingNotesProvider", [](ProviderContainer &c) {
        ProviderContainer *container = &c;
        MeetingNotesNotifier::Collaborators with;
        with.repository
            = [container]() -> MeetingNoteRepository & { return container->read(meetingNoteRepositoryProvider); };
        with.cancelProcessingComplete
            = [container] { return container->read(notificationServiceProvider).cancelProcessingComplete(); };
        // Copied out at each use: the provider may be rebuilt while a deletion is under way.
        with.cloudNoteDeleter = [container] { return container->read(cloudNoteDeleterProvider).deleteNote; };
        auto n = std::make_shared<MeetingNotesNotifier>(std::move(with));
        n->build();
        return n;
    }};

} // namespace norvel
