#pragma once

#include "core/theme/app_theme.h"
#include "core/theme/echo_colors.h"
#include "data/models/meeting_note.h"
#include "data/models/note_card_text.h"
#include "presentation/memories/meeting_note_card.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QStaticText>

namespace norvel {

struct MeetingNoteCard::Piece
{
    enum class Kind { text, icon, box, waveform, progress, spinner };
    Kind kind = Kind::text;
    QRect rect;
    QString name; // what tests and tooltips find it by
    int index = 0;
    QString seed; // the waveform's
    QString fullText; // as given
    QStaticText shaped; // text as shaped when measured, so drawing does not shape it again
    QFont font;
    QColor color;
    bool alignTop = false; // else centred on its row
    QString icon;
    int iconSize = 0;
    QColor fill;
    QColor border;
    double borderWidth = 1.0;
    double radius = 0;
    bool gradient = false;
    bool control = false;
    QString tip;
    int value = 0; // progress, 0..1000
};

struct MeetingNoteCard::Layout
{
    int width = -1;
    int height = 0;
    Brightness brightness = Brightness::light;
    QString language; // the UI language its texts were looked up in
    QList<Piece> pieces;
};

// Lays the card out at a width, as its widgets used to lay themselves out: row after row, top to
// bottom, a fixed spacing apart.
class CardLayouter
{
public:
    // The whole card: every row, top to bottom.
    static MeetingNoteCard::Layout build(const MeetingNote &n, bool selectionMode, bool selected, int width,
                                         int windowWidth, const QFont &base);
    // The fonts a card may draw in on top of the base font.
    static QList<QFont> fonts(const QFont &base);

private:
    CardLayouter(const MeetingNote &n, int width, int windowWidth, const QFont &base);

    void processingRows();
    void aiChip();
    void titleRow(bool selectionMode, bool selected);
    void summary();
    void localOnly();
    void tags();
    void pointBadges();
    void sourceInfo();
    void footer();
    MeetingNoteCard::Layout finish();

    void next(int h);
    void gap();

    const MeetingNote &n;
    const int windowWidth;
    const QFont &base;
    const EchoColors &c;
    const QColor accent;
    const NoteCardText::PointCounts counts;
    const QMargins margins;
    const int x0;
    const int inner;
    int y;
    bool first = true;
    MeetingNoteCard::Layout out;
    QList<MeetingNoteCard::Piece> &ps = out.pieces;
};

} // namespace norvel
