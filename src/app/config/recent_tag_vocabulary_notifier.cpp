/*
 * Recomputes the recent tag vocabulary from the followed note list at each change, and sets an
 * empty list while no list is there.
 */
#include "config/recent_tag_vocabulary_notifier.h"

#include "data/repositories/note_search.h"

namespace norvel {

RecentTagVocabularyNotifier::RecentTagVocabularyNotifier(ProviderContainer &container) : NoteListFollower(container)
{
    follow();
}

void RecentTagVocabularyNotifier::recompute()
{
    const QList<MeetingNote> *list = notes();
    setState(list ? noteSearch::recentTagVocabulary(*list, DateTime::nowLocal()) : QStringList());
}

} // namespace norvel
