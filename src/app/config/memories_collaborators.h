#pragma once

#include "core/utils/notifier.h"
#include "services/sync_state.h"

#include <functional>
#include <memory>

namespace norvel {

class AllTagsNotifier;
class AppLocaleNotifier;
class BackgroundProcessingNotifier;
class FilterStarredNotifier;
class FilterTagNotifier;
class FilteredNotesNotifier;
class IsSignedInNotifier;
class MeetingNoteRepository;
class MeetingNotesNotifier;
class ProviderContainer;
class SearchQueryNotifier;
class SyncCoordinator;
class SyncLanguagesNotifier;
class TagCountsNotifier;
struct DemoNoteMaker;
struct NotesTextExporter;

// What the Notes tab reaches: the live and the filtered notes, the search and the filters, the tags, the
// sign-in and the sync, and the demo note and text export. Looked up at each use: a local wipe or a
// sign-in may rebuild some of them.
struct MemoriesCollaborators
{
    // The visible notes; the screen follows this one object.
    FilteredNotesNotifier &filtered;
    // The number of live notes, 0 while they load; follows the list across the local wipe's rebuild.
    std::shared_ptr<Notifier<int>> liveCount;
    std::function<MeetingNotesNotifier &()> notes;
    std::function<MeetingNoteRepository &()> repository;
    std::function<SearchQueryNotifier &()> searchQuery;
    std::function<FilterStarredNotifier &()> filterStarred;
    std::function<FilterTagNotifier &()> filterTag;
    std::function<AllTagsNotifier &()> allTags;
    std::function<TagCountsNotifier &()> tagCounts;
    std::function<IsSignedInNotifier &()> signedIn;
    std::function<Notifier<SyncState> &()> syncState;
    std::function<SyncLanguagesNotifier &()> syncLanguages;
    std::function<SyncCoordinator &()> syncCoordinator;
    std::function<AppLocaleNotifier &()> locale;
    std::function<BackgroundProcessingNotifier &()> processing;
    std::function<NotesTextExporter &()> textExporter;
    std::function<DemoNoteMaker &()> demoNotes;
};

MemoriesCollaborators memoriesCollaborators(ProviderContainer &container);

} // namespace norvel
