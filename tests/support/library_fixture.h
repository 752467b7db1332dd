#pragma once

#include "config/note_providers.h"
#include "core/utils/provider_container.h"
#include "data/models/meeting_note.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace norvel::test {

// A private home and a container whose note store starts with the given notes (no cloud copies).
struct LibraryFixture
{
    explicit LibraryFixture(const QList<MeetingNote> &onDisk = {});
    // The notes are made once the private home is in place (for audio files inside it).
    explicit LibraryFixture(const std::function<QList<MeetingNote>()> &makeNotes);
    ~LibraryFixture();

    MeetingNoteRepository &repo() { return container->read(meetingNoteRepositoryProvider); }
    MeetingNotesNotifier &notes() { return container->read(meetingNotesProvider); }
    std::optional<MeetingNote> note(const QString &id) { return repo().getById(id); }
    // A file in the recordings folder, as a recording would be.
    static QString makeAudio(const QString &name);

    QTemporaryDir home;
    QByteArray previousHome;
    std::unique_ptr<ProviderContainer> container;
};

// A stored date `minutes` before now.
DateTime minutesAgo(int minutes);

} // namespace norvel::test
