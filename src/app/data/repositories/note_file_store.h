#pragma once

#include "core/utils/json_value.h"
#include "data/models/meeting_note.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace norvel {

// The note file on disk: one JSON array of notes, replaced atomically through a ".tmp" twin.
// Stateless apart from its folder, so the repository can run it on a worker thread.
class NoteFileStore
{
public:
    explicit NoteFileStore(QString folder);

    // norvel_data inside the application-support folder.
    static QString defaultFolder();

    QString folder() const { return m_folder; }
    QString filePath() const { return m_folder + QStringLiteral("/norvel_notes.json"); }
    QString twinPath() const { return filePath() + QStringLiteral(".tmp"); }

    // Creates the folder with missing parents (throws FileWriteException when it cannot) and makes it
    // private (0700); false when its mode could not be set (a read-only disk, another owner).
    bool ensureFolder() const;

    // What a load left undone, beyond the notes it returns.
    struct LoadReport
    {
        // Where a note file that could not be read was set aside; empty when none was.
        QString keptAside;
        // A note file or twin may still hold notes that were neither loaded nor set aside: writing
        // would replace them, so nothing may be written until a later load succeeds.
        bool unread = false;
    };

    // The start-up read: recovers or discards a leftover twin, then reads the file. Never throws;
    // problems are logged, and a file or twin whose notes do not fit is kept aside, never deleted.
    // Returns the notes, or nothing when no notes were loaded (no file, empty file, or failure).
    std::optional<QList<MeetingNote>> load(LoadReport *report = nullptr) const;

    // Writes the twin (0600), fsyncs it, renames it over the file and fsyncs the folder.
    // Throws FileWriteException; the file keeps its old content on any failure.
    void write(const QList<MeetingNote> &notes) const;

    // Deletes the twin, then the file, where they exist. Throws FileWriteException.
    void removeFiles() const;
    // The copies of the file and of the twin that a load kept aside.
    QStringList keptAsideCopies() const;

    static QByteArray encode(const QList<MeetingNote> &notes);
    // Throws JsonFormatException (not JSON) or NoteFormatException (not an array, a note does not fit).
    static QList<MeetingNote> decode(QByteArrayView json);

private:
    static JsonValue parseArray(QByteArrayView json);
    static QList<MeetingNote> decodeNotes(const JsonValue &array);
    QString keepAside(const QString &path) const;

    QString m_folder;
};

} // namespace norvel
