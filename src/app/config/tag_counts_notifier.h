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

private:
    // The list the counts were made from: when a few notes changed, only their tags are counted again.
    std::optional<QList<MeetingNote>> m_input;
};

inline const Provider<TagCountsNotifier> tagCountsProvider{
    "tagCountsProvider", [](ProviderContainer &c) { return std::make_shared<TagCountsNotifier>(c); }};

} // namespace norvel
