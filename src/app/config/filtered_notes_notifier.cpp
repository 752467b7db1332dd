#include "config/filtered_notes_notifier.h"

#include "data/repositories/library_grouping.h"
#include "data/repositories/note_search.h"

namespace norvel {

namespace {

constexpr int kPatchLimit = 8;

} // namespace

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
        m_input.reset();
        setState(NoteListState::loading());
        return;
    }
    // Without a filter the result is the list itself, shared rather than copied.
    if (!m_starred.state() && !m_tag.state() && noteSearch::searchWords(m_query.state()).isEmpty()) {
        m_input.reset();
        setState(NoteListState::data(*list));
        return;
    }
    if (patch(*list))
        return;
    m_input = *list;
    m_inputQuery = m_query.state();
    m_inputStarred = m_starred.state();
    m_inputTag = m_tag.state();
    setState(NoteListState::data(noteSearch::filterAndRank(*list, m_inputQuery, m_inputStarred, m_inputTag)));
}

bool FilteredNotesNotifier::passes(const MeetingNote &note) const
{
    return (!m_inputStarred || note.starred()) && (!m_inputTag || note.tags().contains(*m_inputTag));
}

bool FilteredNotesNotifier::patch(const QList<MeetingNote> &list)
{
    if (!m_input || !state().hasValue() || m_inputQuery != m_query.state() || m_inputStarred != m_starred.state()
        || m_inputTag != m_tag.state())
        return false;
    const auto changed = LibraryGrouping::changedPositions(*m_input, list, kPatchLimit);
    if (!changed)
        return false;
    QByteArrayList words;
    for (const QString &w : noteSearch::searchWords(m_inputQuery))
        words.append(w.toUtf8());
    // A note keeps its place when it passes the filters as before and, while searching, keeps its score
    // and creation date (the ranking's keys); without words the result is in the input's order.
    QList<std::pair<MeetingNote, MeetingNote>> swaps;
    for (int i : *changed) {
        const MeetingNote &before = m_input->at(i);
        const MeetingNote &after = list.at(i);
        // Each value is scored once (a score walks the whole transcript); 0 when the filters drop it.
        const auto scoreOf = [&](const MeetingNote &n) {
            return !passes(n) ? 0 : words.isEmpty() ? 1 : noteSearch::score(n, words);
        };
        const int scoreBefore = scoreOf(before);
        const int scoreAfter = scoreOf(after);
        const bool was = scoreBefore > 0;
        const bool is = scoreAfter > 0;
        if (was != is)
            return false;
        if (!is)
            continue;
        if (!words.isEmpty() && (scoreBefore != scoreAfter || before.createdDate() != after.createdDate()))
            return false;
        swaps.append({before, after});
    }
    m_input = list;
    if (swaps.isEmpty())
        return true;
    QList<MeetingNote> next = state().value();
    for (const auto &swap : swaps) { // no structured bindings: clang cannot capture them
        const auto at = std::find_if(next.begin(), next.end(),
                                     [&swap](const MeetingNote &n) { return n.isSameValue(swap.first); });
        if (at == next.end())
            return false;
        *at = swap.second;
    }
    setState(NoteListState::data(std::move(next)));
    return true;
}

} // namespace norvel
