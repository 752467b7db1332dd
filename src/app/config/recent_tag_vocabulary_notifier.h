#pragma once

#include "config/note_list_follower.h"

#include <QStringList>

namespace norvel {

// At most 30 of the user's recent tags, weighted by age, offered to the AI for reuse. The clock is
// read when the note list changes.
class RecentTagVocabularyNotifier : public NoteListFollower<QStringList>
{
public:
    explicit RecentTagVocabularyNotifier(ProviderContainer &container);

protected:
    void recompute() override;
};

inline const Provider<RecentTagVocabularyNotifier> recentTagVocabularyProvider{
    "recentTagVocabularyProvider",
    [](ProviderContainer &c) { return std::make_shared<RecentTagVocabularyNotifier>(c); }};

} // namespace norvel
