/*
 * Wires the trash page to the note list provider through the container's lookUp helper.
 */
#include "config/trash_collaborators.h"

#include "config/note_providers.h"

namespace norvel {

TrashCollaborators trashCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    return TrashCollaborators{
        .notes = lookUp(*c, meetingNotesProvider),
    };
}

} // namespace norvel
