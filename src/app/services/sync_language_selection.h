#pragma once

#include "data/models/meeting_note.h"

#include <QList>
#include <QStringList>

namespace norvel {

// What the sync-language sheet shows and allows, without widgets: the choices the notes offer, the
// chosen codes and the size of an upload of them against the cloud cap.
class SyncLanguageSelection
{
public:
    enum class SizeLevel { normal, near, over };
    struct Choice
    {
        QString code;
        QString sortLabel; // English name of the language, or the code in upper case
    };

    // The original fields are always part of the opening choice, as the sheet's hint promises.
    SyncLanguageSelection(QList<MeetingNote> notes, QStringList stored);

    // "__source__" first, then the notes' language codes ordered by label.
    QList<Choice> choices() const;
    const QStringList &selected() const { return m_selected; }
    bool isSelected(const QString &code) const { return m_selected.contains(code); }
    // Adds an unselected code; removes a selected one unless it is "__source__" or the last one.
    void tap(const QString &code);

    qint64 estimateBytes() const;
    static SizeLevel levelFor(qint64 bytes);
    bool canSync() const { return levelFor(estimateBytes()) != SizeLevel::over; }

private:
    QList<MeetingNote> m_notes;
    QStringList m_selected;
};

} // namespace norvel
