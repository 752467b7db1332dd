#pragma once

#include "data/models/meeting_note.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace norvel {

class ClampedText;

// One trashed note: its title, how long ago it was trashed, its summary, Restore and Delete permanently.
class TrashNoteCard : public QWidget
{
    Q_OBJECT
public:
    explicit TrashNoteCard(const MeetingNote &note, QWidget *parent = nullptr);

    const MeetingNote &note() const { return m_note; }
    QString titleText() const;
    QString timeText() const;
    // The title and summary lines as drawn (an ellipsis ends a cut one); no summary line without one.
    QStringList shownTitle() const;
    QStringList shownSummary() const;
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *deleteButton() const { return m_delete; }
    void setActionsEnabled(bool enabled);

    std::function<void()> onRestore;
    std::function<void()> onDelete;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    MeetingNote m_note;
    ClampedText *m_title;
    ClampedText *m_summary = nullptr;
    QPushButton *m_restore;
    QPushButton *m_delete;
};

} // namespace norvel
