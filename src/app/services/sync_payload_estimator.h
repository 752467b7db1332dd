#pragma once

#include "data/models/meeting_note.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

namespace norvel {

// How many bytes an upload of these notes would carry, so the upload, the language sheet and the
// storage meter apply one limit.
class SyncPayloadEstimator
{
public:
    static constexpr qint64 syncPayloadHardCapBytes = 20971520; // 20 MiB: an estimate this large is refused
    static inline const QString sourceLanguage = QStringLiteral("__source__");

    // UTF-8 bytes of the texts an upload would carry (see the sync service); local-only and empty notes
    // are not counted.
    static qint64 estimateBytes(const QList<MeetingNote> &notes, const QStringList &allowedLangs);

    // Blank transcript, no tags, no points and a blank or missing summary.
    static bool isEmptyNote(const MeetingNote &note);

    // What the store takes in one document: the whole document, and one string or bytes value in it.
    static constexpr qint64 documentLimitBytes = 1048576;
    static constexpr qint64 valueLimitBytes = 1048487;
    // The size the store counts for the document at path ("users/u1/notes/n1") with these fields:
    // names and values, the document's name and its fixed overhead.
    static qint64 documentBytes(const QString &path, const QVariantMap &fields);
    // False when the store would refuse the document for its size.
    static bool fitsInOneDocument(const QString &path, const QVariantMap &fields);
};

} // namespace norvel
