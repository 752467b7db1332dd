#pragma once

#include "core/theme/app_theme.h"
#include "data/models/meeting_note.h"

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace norvel {

class BusySpinner;

// One note in the library list. A pure view of the note: it paints every part itself (a list scrolls
// through thousands of cards, and a card of child widgets costs milliseconds to build), and hands every
// press back through the callbacks.
class MeetingNoteCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;

    explicit MeetingNoteCard(QWidget *parent = nullptr);
    ~MeetingNoteCard() override;

    // The fonts a card may draw in on top of the base font.
    static QList<QFont> fonts(const QFont &base);

    // Lays out again only when the note value or the selection differ from what shows.
    void setNote(const MeetingNote &note, bool selectionMode, bool isSelected);
    const MeetingNote &note() const { return m_note; }

    std::function<void()> onTap;
    std::function<void()> onStarToggle;
    std::function<void()> onPinToggle;
    std::function<void()> onCancelProcessing;
    // With the tag whose close mark was pressed.
    std::function<void(const QString &tag)> onRemoveTag;
    // Unset means no long-press action.
    std::function<void()> onLongPress;

    // What shows, for tests and the screen reader.
    // Every text painted besides the title, top to bottom.
    QStringList shownTexts() const;
    QString titleText() const;
    QString stageText() const;
    QString aiChipText() const;
    QStringList badgeTexts() const;
    QString participantsText() const;
    QString durationText() const;
    QString timeText() const;
    QString categoryText() const;
    QStringList tagTexts() const;
    bool hasSummary() const;
    // 0..1000 while a progress bar shows, else -1.
    int progressValue() const;
    // Where a control or mark sits ("pinToggle", "starToggle", "cancelProcessing", "removeTag" by tag
    // index, "selectionMark", "pinnedMark"); an empty rectangle when it is not shown.
    QRect controlRect(const QString &name, int index = 0) const;
    // The control the keyboard is on inside the focused card ("" for the card itself): Tab walks the
    // card's controls before it leaves the card, Enter or Space presses the one it is on.
    QString focusedControl() const;
    // How many times the content was laid out (a republish of an unchanged note lays out nothing).
    int buildCount() const { return m_builds; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

    // The parts of a laid-out card (card_layouter.h); public so the layouter can build them.
    struct Piece;
    struct Layout;

protected:
    bool event(QEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void changeEvent(QEvent *) override;
    void hideEvent(QHideEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    bool focusNextPrevChild(bool next) override;

private:
    const Layout &layoutFor(int width) const;
    const Piece *pieceAt(const QPoint &pos) const;
    const Piece *findPiece(const QString &name, int index = 0) const;
    QString textOf(const QString &name) const;
    QStringList textsOf(const QString &name) const;
    void trigger(const Piece &control);
    void placeSpinner();
    void paintContent(QPainter &p);
    // Draws the card again at the next paint instead of copying the last drawing.
    void repaintContent();
    QList<const Piece *> controls() const;
    void notifyAccessibility();

    friend class MeetingNoteCardAccessible;
    friend class CardControlAccessible;

    MeetingNote m_note;
    bool m_selectionMode = false;
    bool m_selected = false;
    bool m_built = false;
    int m_builds = 0;
    mutable std::unique_ptr<Layout> m_layout; // for one width
    QPointer<BusySpinner> m_spinner;
    QTimer m_longPress;
    bool m_longPressed = false;
    QString m_pressedControl;
    int m_pressedIndex = -1;
    QPixmap m_rendered;
    bool m_renderedFresh = false;
    Brightness m_renderedBrightness = Brightness::light;
    QString m_renderedLanguage;
    int m_keyControl = -1; // index into controls(), -1 for the card itself
};

} // namespace norvel
