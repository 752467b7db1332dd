#pragma once

#include "config/filter_starred_notifier.h"
#include "config/filter_tag_notifier.h"
#include "config/note_list_follower.h"
#include "config/search_query_notifier.h"

namespace norvel {

// The live notes after the starred and tag filters and the ranked search; loading while the list loads.
class FilteredNotesNotifier : public NoteListFollower<NoteListState>
{
public:
    explicit FilteredNotesNotifier(ProviderContainer &container);

protected:
    void recompute() override;

private:
    SearchQueryNotifier &m_query;
    FilterStarredNotifier &m_starred;
    FilterTagNotifier &m_tag;
};

inline const Provider<FilteredNotesNotifier> filteredNotesProvider{
    "filteredNotesProvider", [](ProviderContainer &c) { return std::make_shared<FilteredNotesNotifier>(c); }};

} // namespace norvel
