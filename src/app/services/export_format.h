#pragma once

#include "core/utils/date_time.h"
#include "data/models/meeting_note.h"

#include <QByteArray>
#include <QString>

namespace norvel {

// One kind of export file: a name, an extension, a MIME type and the writer that turns a note into the
// file's bytes. ShareService lists the formats and does the rest the same way for each (the file's name,
// the atomic write, the leftover twins, the share).
class ExportFormat
{
public:
    virtual ~ExportFormat() = default;

    // What log lines call it ("PDF").
    virtual QString name() const = 0;
    // The file name's extension, without the dot ("pdf").
    virtual QString extension() const = 0;
    virtual QString mimeType() const = 0;
    // A document (DOCX, PDF) is named with the export time after the title, so an earlier export stays, is
    // logged with its size, and is shared as "title -- Norvelo"; a text file is named and shared by the
    // title alone.
    virtual bool isDocument() const = 0;
    // The file's bytes; exportTime is local time. Throws what the writer met.
    virtual QByteArray write(const MeetingNote &note, const DateTime &exportTime) = 0;
};

} // namespace norvel
