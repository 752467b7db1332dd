#pragma once

#include "data/models/meeting_note.h"
#include "services/doc_timestamp.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace norvel {

// The cloud form of a note, the document users/{uid}/notes/{id}: the one place its fields are spelled.
// The sync writes and reads it, measures it against the store's limit, and the demo notes are read with
// it. It stands beside the note file's form (MeetingNote::writeJson/fromJson), whose reading rules it
// shares: a field added to the note is added here too.
class NoteCloudDocument
{
public:
    // The document of one note, its language maps filtered by allowedLangs; dates carry their zone offset.
    // synced_at is the store's commit time.
    static QVariantMap write(const MeetingNote &note, const QStringList &allowedLangs, const QString &deviceId,
                             const QString &appVersion);
    // What the store holds once `written` is merged over the cloud's copy: the language maps keep the
    // cloud's other entries.
    static QVariantMap mergedOver(const QVariantMap &written, const MeetingNote &cloud);

    // A fetched document's fields as the note with this id, the store having last written it at
    // updateTime; throws NoteFormatException when they do not make one. What only means something on the
    // writing device is dropped; the creation and recording dates read as local time (one with a zone
    // offset as that instant); a duration no recording has (negative, infinite, NaN, out of range) reads
    // as none. updated_date keeps its offset; one written without (as earlier builds do) reads as this
    // device's local time when that is not after the store's write time, else as the latest instant at or
    // before it; never after it.
    static MeetingNote read(const QString &id, QVariantMap fields, DocTimestamp updateTime);
    // A document that holds a note's content alone (transcript, title, summary, points, participants, tags,
    // category, duration), as the demo notes do: an absent or null field takes fill's value, and so does an
    // impossible duration; a point's absent type reads as "discussion", its absent text as "". Other keys
    // are ignored, and the note has none of the other fields. Throws NoteFormatException on a wrongly typed
    // field. logTag starts the line that names an ignored duration.
    static MeetingNote readContent(const QVariantMap &fields, const MeetingNote &fill, const QString &logTag);
};

} // namespace norvel
