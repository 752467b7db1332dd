#include "config/memories_collaborators.h"

#include "config/all_tags_notifier.h"
#include "config/app_locale_provider.h"
#include "config/auth_providers.h"
#include "config/demo_note_maker.h"
#include "config/filter_starred_notifier.h"
#include "config/filter_tag_notifier.h"
#include "config/filtered_notes_notifier.h"
#include "config/note_list_follower.h"
#include "config/notes_text_exporter.h"
#include "config/processing_providers.h"
#include "config/search_query_notifier.h"
#include "config/sync_languages_notifier.h"
#include "config/sync_providers.h"
#include "config/tag_counts_notifier.h"

namespace norvel {

namespace {

class LiveCount : public NoteListFollower<int>
{
public:
    explicit LiveCount(ProviderContainer &c) : NoteListFollower<int>(c, 0) { follow(); }

protected:
    void recompute() override
    {
        const QList<MeetingNote> *list = notes();
        setState(list ? int(list->size()) : 0);
    }
};

} // namespace

MemoriesCollaborators memoriesCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    return MemoriesCollaborators{
        .filtered = container.read(filteredNotesProvider),
        .liveCount = std::make_shared<LiveCount>(container),
        .notes = [c]() -> MeetingNotesNotifier & { return c->read(meetingNotesProvider); },
        .repository = [c]() -> MeetingNoteRepository & { return c->read(meetingNoteRepositoryProvider); },
        .searchQuery = [c]() -> SearchQueryNotifier & { return c->read(searchQueryProvider); },
        .filterStarred = [c]() -> FilterStarredNotifier & { return c->read(filterStarredProvider); },
        .filterTag = [c]() -> FilterTagNotifier & { return c->read(filterTagProvider); },
        .allTags = [c]() -> AllTagsNotifier & { return c->read(allTagsProvider); },
        .tagCounts = [c]() -> TagCountsNotifier & { return c->read(tagCountsProvider); },
        .signedIn = [c]() -> IsSignedInNotifier & { return c->read(isSignedInProvider); },
        .syncState = [c]() -> Notifier<SyncState> & { return c->read(syncStateProvider); },
        .syncLanguages = [c]() -> SyncLanguagesNotifier & { return c->read(syncLanguagesProvider); },
        .syncCoordinator = [c]() -> SyncCoordinator & { return c->read(syncCoordinatorProvider); },
        .locale = [c]() -> AppLocaleNotifier & { return c->read(appLocaleProvider); },
        .processing = [c]() -> BackgroundProcessingNotifier & { return c->read(backgroundProcessingProvider); },
        .textExporter = [c]() -> NotesTextExporter & { return c->read(notesTextExporterProvider); },
        .demoNotes = [c]() -> DemoNoteMaker & { return c->read(demoNoteMakerProvider); },
    };
}

} // namespace norvel
