#pragma once

#include <functional>

namespace norvel {

class MeetingNotesNotifier;
class ProviderContainer;

// What the trash page reaches: the note list, which holds the trash. Looked up at each use: the local
// wipe replaces the list.
struct TrashCollaborators
{
    std::function<MeetingNotesNotifier &()> notes;
};

TrashCollaborators trashCollaborators(ProviderContainer &container);

} // namespace norvel
