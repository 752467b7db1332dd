#pragma once

#include "core/utils/date_time.h"
#include "data/models/meeting_note.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace norvel {

// A note as an A4 PDF: brand header on the first page, "Page n / N" footer on every page, and a
// transcript cut at a fixed budget. Everything is laid out first, then painted, so the footers know N.
class PdfExport
{
public:
    static constexpr int transcriptBudget = 50000;

    // fallbackFamilies: tried in order for characters the base family lacks.
    static QByteArray generate(const MeetingNote &note, const DateTime &exportTime, const QString &baseFamily,
                               const QStringList &fallbackFamilies);

    // Trimmed non-empty lines, cut so at most transcriptBudget characters (one per line break) remain.
    static QStringList transcriptParagraphsBounded(const QString &transcript);
    static QString truncationNote(qsizetype totalChars);
};

} // namespace norvel
