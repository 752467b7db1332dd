#pragma once

#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

namespace norvel {

class ExportOptionRow;

// Asks which language version of a note to export: "Original" (the note's own fields) first, then one
// row per stored version. Closes with the chosen code, "__source__" for the original.
class ExportLanguageSheet : public QWidget
{
    Q_OBJECT
public:
    static QString sourceCode() { return QStringLiteral("__source__"); }

    explicit ExportLanguageSheet(const MeetingNote &note, QWidget *parent = nullptr);

    // Nothing at once for a note without versions; nothing when the sheet is dismissed.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> pick(QWidget *context, MeetingNote note);
    // The English name of the recording language with that code, else the code in upper case.
    static QString labelForLangCode(const QString &code);

    const QList<ExportOptionRow *> &rows() const { return m_rows; }

private:
    QList<ExportOptionRow *> m_rows;
};

} // namespace norvel
