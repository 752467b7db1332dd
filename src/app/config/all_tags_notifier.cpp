/*
 * Derives the tag list from the tag counts once at construction and again at each change of the
 * counts.
 */
#include "config/all_tags_notifier.h"

#include "data/repositories/note_search.h"

namespace norvel {

AllTagsNotifier::AllTagsNotifier(TagCountsNotifier &counts)
    : Notifier<QStringList>(noteSearch::tagsByUse(counts.state()))
{
    connect(&counts, &NotifierBase::changed, this,
            [this, &counts] { setState(noteSearch::tagsByUse(counts.state())); });
}

} // namespace norvel
