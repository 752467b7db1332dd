#pragma once

#include "data/models/meeting_note.h"
#include "data/repositories/library_grouping.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <vector>

namespace norvel {

class MeetingNoteCard;
class MonthGroupHeader;
class SectionLabel;

// The library's item list, built lazily: only the items in and near the viewport have widgets.
// Cards are kept by note id, so a republish of the list updates the cards whose note changed and
// neither rebuilds the others nor replays their entrance.
class NoteListView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int sideMarginDefault = 16;
    static constexpr int keepCards = 120;
    static constexpr int warmUpDelayMs = 200;

    explicit NoteListView(QWidget *parent = nullptr);

    struct Model
    {
        QList<MeetingNote> notes; // the visible list
        LibraryGrouping::List list;
        QSet<QString> expanded;
        bool selectionMode = false;
        QSet<QString> selected;
        QString language;
    };
    void setModel(Model model);
    // The same items with new values for the notes at these positions of notes (same ids, same places
    // in the grouping): only their cards change, and the list moves only if a height changed.
    void patchNotes(const QList<MeetingNote> &notes, const QList<int> &positions);
    void setSideMargin(int margin);

    // Called with the note when a card is tapped or long-pressed, and with ids for the toggles.
    std::function<void(const MeetingNote &)> onTap;
    std::function<void(const MeetingNote &)> onLongPress;
    std::function<void(const QString &)> onStarToggle;
    std::function<void(const QString &)> onPinToggle;
    std::function<void(const QString &)> onMonthTap;
    std::function<void(const QString &)> onCancelProcessing;
    // With the note as its card shows it and the tag whose close mark was pressed.
    std::function<void(const MeetingNote &, const QString &tag)> onRemoveTag;

    // Widgets that exist now (tests, bench).
    MeetingNoteCard *cardFor(const QString &id) const { return m_cards.value(id); }
    QList<MeetingNoteCard *> shownCards() const;
    MonthGroupHeader *headerFor(const QString &key) const { return m_headers.value(key); }
    SectionLabel *pinnedHeader() const { return m_pinned; }
    int itemCount() const { return int(m_model.list.items.size()); }
    int contentHeight() const;
    // Scrolls so the item is at the top of the view.
    void scrollToItem(int index);

protected:
    void resizeEvent(QResizeEvent *) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *) override;

private:
    int gapBefore(int index) const;
    int estimate(int index) const;
    // The height a card had when last measured for the same note value, else a guess.
    int cachedHeight(int index) const;
    void refreshEstimates();
    // The exact height of an item: fixed for headers, else measured or known for this very note value.
    int measure(int index, QWidget *widget, int width);
    void recomputeTops();
    void relayout();
    QWidget *widgetFor(int index, bool *created);
    void warmUpFace(int index);
    void playEntrance(QWidget *card, int index);
    void evict(const QSet<QWidget *> &keep);

    Model m_model;
    int m_margin = sideMarginDefault;
    std::vector<int> m_heights; // measured (>0) or 0 for not yet
    std::vector<int> m_tops;
    std::vector<int> m_estimates; // what estimate gives before an item is measured
    std::vector<int> m_itemOfNote; // item index of each visible note, -1 inside a closed group
    int m_total = 0;
    int m_measuredWidth = -1;
    QHash<QString, MeetingNoteCard *> m_cards;
    QHash<QString, MonthGroupHeader *> m_headers;
    SectionLabel *m_pinned = nullptr;
    struct Measured
    {
        MeetingNote note;
        int height = 0;
    };
    QHash<QString, Measured> m_cardHeights; // by id, for the width measured
    QSet<QWidget *> m_shown;
    bool m_inLayout = false;
    bool m_layoutPending = false;
    int m_widthRetries = 0;
};

} // namespace norvel
