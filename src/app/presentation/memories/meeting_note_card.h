#pragma once

#include "data/models/meeting_note.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace norvel {

class ProviderContainer;

// One note in the library list. A pure view of the note: it rebuilds when it is handed a new note
// value or selection, and cancels processing or removes a tag itself; everything else goes back to
// the library through the callbacks.
class MeetingNoteCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;

    MeetingNoteCard(ProviderContainer &container, QWidget *parent = nullptr);

    // Rebuilds only when the note value or the selection differ from what shows.
    void setNote(const MeetingNote &note, bool selectionMode, bool isSelected);
    const MeetingNote &note() const { return m_note; }

    std::function<void()> onTap;
    std::function<void()> onStarToggle;
    std::function<void()> onPinToggle;
    // Unset means no long-press action.
    std::function<void()> onLongPress;

    // What shows, for tests and the screen reader.
    QString titleText() const;
    QString aiChipText() const;
    QStringList badgeTexts() const;
    QString participantsText() const;
    QString durationText() const;
    QString timeText() const;
    QStringList tagTexts() const;
    QLabel *titleLabel() const { return m_title; }
    // How many times the content was built (a republish of an unchanged note builds nothing).
    int buildCount() const { return m_builds; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    void build();
    QString findText(const QString &name) const;

    ProviderContainer &m_container;
    MeetingNote m_note;
    bool m_selectionMode = false;
    bool m_selected = false;
    bool m_built = false;
    int m_builds = 0;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_title = nullptr;
    QTimer m_longPress;
    bool m_longPressed = false;
};

} // namespace norvel
