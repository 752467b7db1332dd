#pragma once

#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QRect>
#include <QWidget>

namespace norvel {

class ExportOptionRow;
class ShareService;

// The export and share actions for one note. A tap closes the sheet first, then runs the action; a
// failure shows a snack with the row's prefix (copies show "Copied to clipboard" and no failure).
class NoteExportSheet : public QWidget
{
    Q_OBJECT
public:
    // file: a row that writes the note in one of the share service's export formats.
    enum class Action { file, audio, copyTranscript, copySummary, shareSummary, shareFullNote, email };

    // The rows for this note: nine, or ten when its audio file exists now.
    NoteExportSheet(const MeetingNote &note, QWidget *parent = nullptr);

    // The whole flow from a note screen's share control: the language sheet when the note has versions,
    // then the actions sheet for the note rendered in the chosen language. context: the calling screen.
    // share outlives the flow (the program's own).
    [[nodiscard]] static QCoro::Task<void> showExportFlow(QWidget *context, ShareService &share, MeetingNote note);
    [[nodiscard]] static QCoro::Task<void> showActions(QWidget *context, ShareService &share, MeetingNote note);

    // The note as exported in a language version; unchanged when it has none under the code.
    static MeetingNote renderInLanguage(const MeetingNote &note, const QString &code);
    // Where the share sheet is anchored: the context's area in window coordinates, or a point at the
    // window's centre when it has none.
    static QRect shareOrigin(const QWidget *context);

    const QList<ExportOptionRow *> &rows() const { return m_rows; }

private:
    // rowIndex: the chosen row of the table, as the sheet closed with it.
    [[nodiscard]] static QCoro::Task<void> run(QWidget *context, ShareService &share, MeetingNote note, QRect origin,
                                               int rowIndex);

    QList<ExportOptionRow *> m_rows;
};

} // namespace norvel
