#include "config/filtered_notes_notifier.h"

#include "data/repositories/note_search.h"

namespace norvel {

FilteredNotesNotifier::FilteredNotesNotifier(ProviderContainer &container)
    : NoteListFollower<NoteListState>(container, NoteListState::loading()),
      m_query(container.read(searchQueryProvider)),
      m_starred(container.read(filterStarredProvider)),
      m_tag(container.read(filterTagProvider))
{
    connect(&m_query, &NotifierBase::changed, this, [this] { recompute(); });
    connect(&m_starred, &NotifierBase::changed, this, [this] { recompute(); });
    connect(&m_tag, &NotifierBase::changed, this, [this] { recompute(); });
    follow();
}

void FilteredNotesNotifier::recompute()
{
    const QList<MeetingNote> *list = notes();
    if (!list) {
        setState(NoteListState::loading());
        return;
    }
    setState(NoteListState::data(noteSearch::filterAndRank(*list, m_query.state(), m_starred.state(), m_tag.state())));
}

} // namespace norvel
