/*
 * Keeps per-tag occurrence counts for the note list. It updates them incrementally when the helper
 * reports a small set of changed positions, and recounts the whole list otherwise.
 */
#include "config/tag_counts_notifier.h"

#include "data/repositories/library_grouping.h"
#include "data/repositories/note_search.h"

namespace norvel {

TagCountsNotifier::TagCountsNotifier(ProviderContainer &container) : NoteListFollower(container)
{
    follow();
}

void TagCountsNotifier::recompute()
{
    const QList<MeetingNote> *list = notes();
    if (!list) {
        // A null list (still loading) drops the baseline, so the next list is counted in full.
        m_input.reset();
        setState({});
        return;
    }
    if (m_input) {
        // Example: a note at a reported position goes from [a,b] to [b,c]; a drops by one and is
        // removed if it reaches 0, b goes down then up, and c gains one.
        if (const auto changed = LibraryGrouping::changedPositions(*m_input, *list, 64)) {
            QMap<QString, int> counts = state();
            bool moved = false;
            for (int i : *changed) {
                const QStringList &before = m_input->at(i).tags();
                const QStringList &after = list->at(i).tags();
                if (before == after)
                    continue;
                moved = true;
                for (const QString &t : before)
                    if (--counts[t] <= 0)
                        counts.remove(t);
                for (const QString &t : after)
                    ++counts[t];
            }
            m_input = *list;
            // Only publishes when some tags differ, so edits to other note fields send no change.
            if (moved)
                setState(std::move(counts));
            return;
        }
    }
    m_input = *list;
    setState(noteSearch::tagCounts(*list));
}

} // namespace norvel
