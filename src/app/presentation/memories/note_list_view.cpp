#include "presentation/memories/note_list_view.h"

#include "core/l10n/month_label.h"
#include "core/theme/theme_controller.h"
#include "core/utils/animation_controller.h"
#include "presentation/memories/meeting_note_card.h"
#include "presentation/memories/month_group_header.h"
#include "presentation/memories/section_label.h"
#include "presentation/shared/kit/thin_scroll_bar.h"

#include <QEasingCurve>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace norvel {

namespace {

using Kind = LibraryGrouping::Item::Kind;

constexpr int kHeaderHeight = 44;
constexpr int kPinnedHeight = 28;
constexpr int kCardEstimate = 150;
constexpr int kBottom = 16;
constexpr int kBuffer = 300; // built beyond the viewport, so a scroll step finds cards ready

// The fixed height of a header; 0 for a card.
int fixedHeight(Kind kind)
{
    return kind == Kind::pinnedHeader ? kPinnedHeight : kind == Kind::monthHeader ? kHeaderHeight : 0;
}

// Covers a card with the background colour while it fades in.
class EntranceVeil : public QWidget
{
public:
    explicit EntranceVeil(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setCover(double cover)
    {
        m_cover = cover;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor c = colors().background;
        c.setAlphaF(float(std::clamp(m_cover, 0.0, 1.0)));
        QPainter(this).fillRect(rect(), c);
    }

private:
    double m_cover = 1.0;
};

} // namespace

NoteListView::NoteListView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("NoteList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::install(this);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // After start-up has drawn its first frame.
    QTimer::singleShot(warmUpDelayMs, this, [this] { warmUpFace(0); });
}

void NoteListView::warmUpFace(int index)
{
    // The first card drawn in a face pays for loading it and its glyphs. The tab is built at start-up
    // and shown later, so that is done here while the loop is idle, a face at a time.
    const QList<QFont> faces = MeetingNoteCard::fonts(font());
    if (index > faces.size())
        return;
    QPixmap canvas(1600, 48); // as the card draws: into a pixmap with alpha
    canvas.fill(Qt::transparent);
    if (index == faces.size()) {
        // The headers draw in faces of their own.
        SectionLabel pinned;
        MonthGroupHeader month(QStringLiteral("2000-01"));
        month.set(QStringLiteral("January 2000"), 12, false);
        for (QWidget *header : {static_cast<QWidget *>(&pinned), static_cast<QWidget *>(&month)}) {
            header->setFont(font());
            header->resize(400, 44);
            header->render(&canvas);
        }
    } else {
        static const QString sample = [] {
            QString s;
            for (char16_t ch = u' '; ch <= u'~'; ++ch)
                s += QChar(ch);
            return s;
        }();
        QPainter p(&canvas);
        p.setFont(faces[index]);
        // Glyphs are kept per position within a pixel.
        for (int quarter = 0; quarter < 4; ++quarter)
            p.drawText(QPointF(quarter / 4.0, 10 + 10 * quarter), sample);
    }
    QTimer::singleShot(0, this, [this, index] { warmUpFace(index + 1); });
}

void NoteListView::setSideMargin(int margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    m_measuredWidth = -1;
    relayout();
}

void NoteListView::setModel(Model model)
{
    // A measured height stays valid only for the note value it was measured with (see estimate).
    // The selection mark replaces the toggles; another language has texts of other lengths.
    if (model.selectionMode != m_model.selectionMode || model.selected != m_model.selected
        || model.language != m_model.language)
        m_cardHeights.clear();
    m_model = std::move(model);
    m_heights.assign(m_model.list.items.size(), 0);
    m_itemOfNote.assign(m_model.notes.size(), -1);
    for (int i = 0; i < int(m_model.list.items.size()); ++i)
        if (m_model.list.items[i].kind == Kind::note)
            m_itemOfNote[m_model.list.items[i].noteIndex] = i;
    refreshEstimates();
    relayout();
}

void NoteListView::patchNotes(const QList<MeetingNote> &notes, const QList<int> &positions)
{
    m_model.notes = notes;
    const int width = std::max(0, viewport()->width() - 2 * m_margin);
    bool moved = false;
    int shift = 0;
    for (int p : positions) {
        const int item = p < int(m_itemOfNote.size()) ? m_itemOfNote[p] : -1;
        if (item < 0)
            continue;
        const MeetingNote &note = m_model.notes.at(p);
        MeetingNoteCard *card = m_cards.value(*note.id());
        if (card)
            card->setNote(note, m_model.selectionMode, m_model.selected.contains(*note.id()));
        if (!card || !m_shown.contains(card)) {
            // Measured again when it comes into view; until then the last height stands in.
            if (m_heights[item] > 0)
                m_estimates[item] = m_heights[item];
            m_heights[item] = 0;
            continue;
        }
        const int before = estimate(item);
        const int h = measure(item, card, width);
        m_heights[item] = h;
        if (h == before)
            continue;
        moved = true;
        if (m_tops[item] + before <= verticalScrollBar()->value())
            shift += h - before;
    }
    if (!moved)
        return;
    if (shift) {
        // A card above the view changed height: the view keeps showing what it showed.
        recomputeTops();
        QScrollBar *bar = verticalScrollBar();
        bar->setRange(0, std::max(0, m_total - viewport()->height()));
        m_inLayout = true;
        bar->setValue(bar->value() + shift);
        m_inLayout = false;
    }
    relayout();
}

QList<MeetingNoteCard *> NoteListView::shownCards() const
{
    QList<MeetingNoteCard *> out;
    for (QWidget *w : m_shown)
        if (auto *card = qobject_cast<MeetingNoteCard *>(w))
            out.append(card);
    std::sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    return out;
}

int NoteListView::gapBefore(int i) const
{
    if (i == 0)
        return 0;
    const auto &items = m_model.list.items;
    const bool header = items[i].kind != Kind::note || items[i - 1].kind != Kind::note;
    return header ? 16 : 8;
}

int NoteListView::estimate(int i) const
{
    if (m_heights[i] > 0)
        return m_heights[i];
    return m_estimates[i];
}

void NoteListView::refreshEstimates()
{
    const int count = int(m_model.list.items.size());
    m_estimates.resize(count);
    for (int i = 0; i < count; ++i)
        m_estimates[i] = cachedHeight(i);
}

int NoteListView::cachedHeight(int i) const
{
    const auto &item = m_model.list.items[i];
    if (const int fixed = fixedHeight(item.kind))
        return fixed;
    const MeetingNote &n = m_model.notes.at(item.noteIndex);
    if (n.id()) {
        auto it = m_cardHeights.constFind(*n.id());
        if (it != m_cardHeights.cend() && it->note.isSameValue(n))
            return it->height;
    }
    return kCardEstimate;
}

void NoteListView::recomputeTops()
{
    const int count = int(m_model.list.items.size());
    m_tops.resize(count);
    int y = 0;
    for (int i = 0; i < count; ++i) {
        y += gapBefore(i);
        m_tops[i] = y;
        y += m_heights[i] > 0 ? m_heights[i] : m_estimates[i];
    }
    m_total = count ? y + kBottom : 0;
}

int NoteListView::contentHeight() const
{
    return m_total;
}

void NoteListView::scrollToItem(int index)
{
    if (index < 0 || index >= int(m_tops.size()))
        return;
    verticalScrollBar()->setValue(m_tops[index]);
}

QWidget *NoteListView::widgetFor(int i, bool *created)
{
    *created = false;
    const auto &item = m_model.list.items[i];
    if (item.kind == Kind::pinnedHeader) {
        if (!m_pinned) {
            m_pinned = new SectionLabel(viewport());
            m_pinned->hide(); // shown once placed
        }
        m_pinned->setCount(m_model.list.pinnedCount);
        return m_pinned;
    }
    if (item.kind == Kind::monthHeader) {
        MonthGroupHeader *h = m_headers.value(item.monthKey);
        if (!h) {
            h = new MonthGroupHeader(item.monthKey, viewport());
            h->hide();
            const QString key = item.monthKey;
            h->onTap = [this, key] {
                if (onMonthTap)
                    onMonthTap(key);
            };
            m_headers.insert(key, h);
        }
        h->set(monthLabel(item.monthKey, m_model.language), m_model.list.monthCounts.value(item.monthKey),
               m_model.expanded.contains(item.monthKey));
        return h;
    }
    const MeetingNote &note = m_model.notes.at(item.noteIndex);
    const QString key = note.id() ? *note.id() : QStringLiteral("\u0001idless:%1").arg(item.noteIndex);
    MeetingNoteCard *card = m_cards.value(key);
    if (!card) {
        card = new MeetingNoteCard(viewport());
        // Hidden until placed: a child shown with its parent is first sized to its size hint, which
        // would lay the card out at a width it never has.
        card->hide();
        m_cards.insert(key, card);
        *created = true;
    }
    const bool selected = note.id() && m_model.selected.contains(*note.id());
    card->setNote(note, m_model.selectionMode, selected);
    card->onTap = [this, card] {
        if (onTap)
            onTap(card->note());
    };
    card->onLongPress = note.id() ? std::function<void()>([this, card] {
        if (onLongPress)
            onLongPress(card->note());
    })
                                  : std::function<void()>();
    card->onStarToggle = [this, card] {
        if (onStarToggle && card->note().id())
            onStarToggle(*card->note().id());
    };
    card->onPinToggle = [this, card] {
        if (onPinToggle && card->note().id())
            onPinToggle(*card->note().id());
    };
    card->onCancelProcessing = [this, card] {
        if (onCancelProcessing && card->note().id())
            onCancelProcessing(*card->note().id());
    };
    card->onRemoveTag = [this, card](const QString &tag) {
        if (onRemoveTag)
            onRemoveTag(card->note(), tag);
    };
    return card;
}

void NoteListView::playEntrance(QWidget *card, int index)
{
    const double slide = MotionQuery::reduceMotion() ? 0.0 : 12.0;
    // The fade is a veil in the background colour over the card that clears: an opacity effect would
    // render the whole card off screen at every frame of every entrance.
    auto *veil = new EntranceVeil(card);
    veil->setGeometry(card->rect());
    veil->raise();
    veil->show();
    auto *anim = new QVariantAnimation(veil);
    anim->setDuration(300 + 50 * std::min(index, 8));
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    card->setProperty("entrance", slide);
    connect(anim, &QVariantAnimation::valueChanged, veil, [card, veil, slide](const QVariant &v) {
        const double t = v.toDouble();
        veil->setCover(1.0 - t);
        veil->setGeometry(card->rect());
        const double offset = (1.0 - t) * slide;
        card->setProperty("entrance", offset);
        card->move(card->x(), card->property("baseY").toInt() + int(offset));
    });
    connect(anim, &QVariantAnimation::finished, card, [card, veil] {
        card->setProperty("entrance", 0.0);
        card->move(card->x(), card->property("baseY").toInt());
        veil->deleteLater();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

int NoteListView::measure(int i, QWidget *w, int width)
{
    const auto &item = m_model.list.items[i];
    if (const int fixed = fixedHeight(item.kind))
        return fixed;
    const MeetingNote &n = m_model.notes.at(item.noteIndex);
    if (n.id()) {
        auto it = m_cardHeights.constFind(*n.id());
        if (it != m_cardHeights.cend() && it->note.isSameValue(n))
            return it->height;
    }
    const int h = w->heightForWidth(width);
    if (n.id())
        m_cardHeights.insert(*n.id(), Measured{n, h});
    return h;
}

void NoteListView::relayout()
{
    if (m_inLayout)
        return;
    if (!isVisible()) {
        // A hidden tab has no size yet: cards measured now would be measured again when it shows.
        m_layoutPending = true;
        return;
    }
    m_layoutPending = false;
    m_inLayout = true;
    QScrollBar *bar = verticalScrollBar();
    const int viewH = viewport()->height();
    bar->setPageStep(viewH);
    // Whether the scroll bar shows decides the width cards are measured at: it is set here, at once,
    // not in a later pass that would lay every card out again.
    recomputeTops();
    const auto policy = m_total > viewH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
    bar->setRange(0, std::max(0, m_total - viewH));
    const int width = std::max(0, viewport()->width() - 2 * m_margin);
    if (width != m_measuredWidth) {
        m_measuredWidth = width;
        m_cardHeights.clear();
        std::fill(m_heights.begin(), m_heights.end(), 0);
        refreshEstimates();
        recomputeTops();
        bar->setRange(0, std::max(0, m_total - viewH));
    }

    const int count = int(m_model.list.items.size());
    // The first frame builds only what shows; the cards beyond follow once it is drawn.
    const int buffer = m_shown.isEmpty() ? 0 : kBuffer;
    const auto firstInRange = [this, buffer](int y) {
        return std::max(0, int(std::upper_bound(m_tops.begin(), m_tops.end(), y - buffer) - m_tops.begin()) - 1);
    };
    // Measure what comes into view until the positions settle; a correction above the first visible
    // item moves the scroll position with it, so what the user looks at stays put.
    QSet<QWidget *> placed;
    for (int pass = 0; pass < 6; ++pass) {
        const int y = bar->value();
        bool changed = false;
        int shift = 0;
        placed.clear();
        for (int i = firstInRange(y); i < count && m_tops[i] <= y + viewH + buffer; ++i) {
            bool created = false;
            QWidget *w = widgetFor(i, &created);
            placed.insert(w);
            if (created)
                playEntrance(w, i);
            if (m_heights[i] > 0)
                continue;
            const int before = estimate(i);
            const int h = measure(i, w, width);
            m_heights[i] = h;
            if (h != before) {
                changed = true;
                if (m_tops[i] + before <= y)
                    shift += h - before;
            }
        }
        if (!changed)
            break;
        recomputeTops();
        bar->setRange(0, std::max(0, m_total - viewH));
        if (shift)
            bar->setValue(bar->value() + shift); // re-enters through scrollContentsBy, which m_inLayout stops
    }

    const int y = bar->value();
    for (int i = firstInRange(y); i < count && m_tops[i] <= y + viewH + buffer; ++i) {
        bool created = false;
        QWidget *w = widgetFor(i, &created);
        if (m_heights[i] <= 0)
            m_heights[i] = measure(i, w, width);
        const int baseY = m_tops[i] - y;
        w->setProperty("baseY", baseY);
        w->setGeometry(m_margin, baseY + int(w->property("entrance").toDouble()), width, m_heights[i]);
        w->show();
        placed.insert(w);
    }
    for (QWidget *w : std::as_const(m_shown))
        if (!placed.contains(w))
            w->hide();
    m_shown = placed;
    evict(placed);
    m_inLayout = false;
    // Cards beyond the first frame, or a width the scroll bar changed while this ran (a list about as
    // tall as the view could show and hide the bar for ever: twice is enough).
    const bool widthMoved = std::max(0, viewport()->width() - 2 * m_margin) != m_measuredWidth;
    m_widthRetries = widthMoved ? m_widthRetries + 1 : 0;
    if ((!buffer && !m_shown.isEmpty()) || (widthMoved && m_widthRetries <= 2))
        QTimer::singleShot(0, this, [this] { relayout(); });
}

void NoteListView::evict(const QSet<QWidget *> &keep)
{
    if (m_cards.size() <= keepCards)
        return;
    for (auto it = m_cards.begin(); it != m_cards.end() && m_cards.size() > keepCards;) {
        if (keep.contains(it.value())) {
            ++it;
            continue;
        }
        it.value()->deleteLater();
        it = m_cards.erase(it);
    }
}

void NoteListView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    relayout();
}

void NoteListView::showEvent(QShowEvent *e)
{
    QAbstractScrollArea::showEvent(e);
    if (m_layoutPending)
        relayout();
}

void NoteListView::scrollContentsBy(int, int)
{
    relayout();
}

} // namespace norvel
