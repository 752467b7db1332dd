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

// Notes whose cloud copy goes: those still here join the notes not in the cloud, and ids of notes no
// longer here leave that list.
[[nodiscard]] inline QCoro::Task<void> markNotInCloud(ProviderContainer *container, QStringList ids)
{
    MeetingNoteRepository *repo = &container->read(meetingNoteRepositoryProvider);
    auto marking = container->read(notesNotUploadedProvider).add(std::move(ids), [repo](const QString &id) {
        return repo->getById(id).has_value();
    });
    co_await std::move(marking);
}

inline const Provider<CloudNoteDeleter> cloudNoteDeleterProvider{
    "cloudNoteDeleterProvider", [](ProviderContainer &c) {
        FirestoreSyncService *sync = &c.read(syncServiceProvider);
        return std::make_shared<CloudNoteDeleter>(
            CloudNoteDeleter{[sync](QString id) { return sync->deleteNote(std::move(id)); }});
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
        with.markNotInCloud = [container](QStringList ids) { return markNotInCloud(container, std::move(ids)); };
        auto n = std::make_shared<MeetingNotesNotifier>(std::move(with));
        n->build();
        return n;
    }};

} // namespace norvel
