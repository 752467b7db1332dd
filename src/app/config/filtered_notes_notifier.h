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
    // A job rewrites one note many times a second: when only a few notes changed value, and each stays
    // where it was in the result, they are replaced in place instead of filtering the library again.
    bool patch(const QList<MeetingNote> &list);
    bool passes(const MeetingNote &note) const;

    SearchQueryNotifier &m_query;
    FilterStarredNotifier &m_starred;
    FilterTagNotifier &m_tag;
    // The input and filters the current state was made from.
    std::optional<QList<MeetingNote>> m_input;
    QString m_inputQuery;
    bool m_inputStarred = false;
    std::optional<QString> m_inputTag;
};

inline const Provider<FilteredNotesNotifier> filteredNotesProvider{
    "filteredNotesProvider", [](ProviderContainer &c) { return std::make_shared<FilteredNotesNotifier>(c); }};

} // namespace norvel
