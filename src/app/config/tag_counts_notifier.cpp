#include "config/tag_counts_notifier.h"

#include "data/repositories/note_search.h"

namespace norvel {

TagCountsNotifier::TagCountsNotifier(ProviderContainer &container) : NoteListFollower(container)
{
    follow();
}

void TagCountsNotifier::recompute()
{
    const QList<MeetingNote> *list = notes();
    setState(list ? noteSearch::tagCounts(*list) : QMap<QString, int>());
}

} // namespace norvel
