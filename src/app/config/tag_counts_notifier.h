#pragma once

#include "config/note_list_follower.h"

#include <QMap>

namespace norvel {

// How many times each tag occurs on the live notes; empty while the list loads.
class TagCountsNotifier : public NoteListFollower<QMap<QString, int>>
{
public:
    explicit TagCountsNotifier(ProviderContainer &container);

protected:
    void recompute() override;
};

inline const Provider<TagCountsNotifier> tagCountsProvider{
    "tagCountsProvider", [](ProviderContainer &c) { return std::make_shared<TagCountsNotifier>(c); }};

} // namespace norvel
