/*
 * Assembles what the Notes tab uses from the container: the filtered notes as a reference taken
 * once, a live note count it owns, and lookups for everything else. LiveCount follows the notes
 * list through NoteListFollower and publishes the list's size each time it recomputes.
 */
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
        // No list yet means the notes are still loading, which publishes 0.
        const QList<MeetingNote> *list = notes();
        setState(list ? int(list->size()) : 0);
    }
};

} // namespace

MemoriesCollaborators memoriesCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    // filtered is read now and stays bound to the instance present at this call, unlike the
    // lookups; liveCount is kept alive by the returned struct's shared pointer.
    return MemoriesCollaborators{
        .filtered = container.read(filteredNotesProvider),
        .liveCount = std::make_shared<LiveCount>(container),
        .notes = lookUp(*c, meetingNotesProvider),
        .repository = lookUp(*c, meetingNoteRepositoryProvider),
        .searchQuery = lookUp(*c, searchQueryProvider),
        .filterStarred = lookUp(*c, filterStarredProvider),
        .filterTag = lookUp(*c, filterTagProvider),
        .allTags = lookUp(*c, allTagsProvider),
        .tagCounts = lookUp(*c, tagCountsProvider),
        .signedIn = lookUp(*c, isSignedInProvider),
        .syncState = lookUp(*c, syncStateProvider),
        .syncLanguages = lookUp(*c, syncLanguagesProvider),
        .syncCoordinator = lookUp(*c, syncCoordinatorProvider),
        .locale = lookUp(*c, appLocaleProvider),
        .processing = lookUp(*c, backgroundProcessingProvider),
        .textExporter = lookUp(*c, notesTextExporterProvider),
        .demoNotes = lookUp(*c, demoNoteMakerProvider),
    };
}

} // namespace norvel
