#include "presentation/memories/highlighted_transcript.h"

#include "core/theme/echo_colors.h"
#include "presentation/memories/clamped_text.h"
#include "presentation/shared/kit/thin_scroll_bar.h"

#include <QAbstractTextDocumentLayout>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace norvel {

namespace {
// Characters of text re-formatted between two frames; about a millisecond of layout.
constexpr int kSliceChars = 6000;
// Characters either side of the current match re-formatted at once when the view holds fewer.
constexpr int kMinReach = 1000;
} // namespace

QList<int> findTranscriptMatches(const QString &text, const QString &query)
{
    const QString q = query.trimmed();
    QList<int> out;
    if (q.isEmpty() || text.isEmpty())
        return out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(q, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out.append(int(at));
        from = at + 1;
    }
    return out;
}

QList<HighlightedTranscript::Run> HighlightedTranscript::runs(int textLength, int queryLength,
                                                              const QList<int> &matches, int currentIndex)
{
    QList<Run> out;
    int cursor = 0;
    for (int i = 0; i < matches.size(); ++i) {
        const int b = matches[i];
        if (b < cursor)
            continue;
        const int end = std::clamp(b + queryLength, 0, textLength);
        out.append({b, end, i == currentIndex});
        cursor = end;
    }
    return out;
}

HighlightedTranscript::HighlightedTranscript(QWidget *parent) : QWidget(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // A rich text view rather than a plain one: the plain layout ignores the line height, so the lines
    // drew closer together here than in the preview. Text still only ever goes in as text.
    m_view = new QTextEdit(this);
    m_view->setObjectName(QStringLiteral("highlightedTranscript"));
    m_view->setAcceptRichText(false);
    m_view->setReadOnly(true);
    m_view->setUndoRedoEnabled(false);
    // The preview draws from its left edge; so does this view.
    m_view->document()->setDocumentMargin(0);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_view->viewport()->setAutoFillBackground(false);
    ThinScrollBar::install(m_view, 6); // a narrow box: little room beside the lines
    m_view->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    l->addWidget(m_view);
    // Long texts are laid out a piece at a time; the height follows as they are.
    connect(m_view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF &size) {
                m_docHeight = size.height();
                fitHeight();
            });
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &HighlightedTranscript::formatNextSlices);
}

int HighlightedTranscript::lineStep() const
{
    return ClampedText::lineStep(QFontMetrics(m_view->font()), m_lineHeight);
}

void HighlightedTranscript::setLineHeight(double factor)
{
    if (factor == m_lineHeight)
        return;
    m_lineHeight = factor;
    if (m_hasContent)
        applyBlockFormat();
}

void HighlightedTranscript::applyBlockFormat()
{
    QTextCursor c(m_view->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(lineStep(), QTextBlockFormat::FixedHeight);
    c.mergeBlockFormat(block);
}

void HighlightedTranscript::setBaseFormat(const QFont &font, const QColor &color)
{
    // Called on every refresh; re-formatting a long transcript is only worth it when the look changed.
    if (m_base.font() == font && m_base.foreground().color() == color)
        return;
    m_view->setFont(font);
    QPalette pal = m_view->palette();
    pal.setColor(QPalette::Text, color);
    m_view->setPalette(pal);
    m_base = QTextCharFormat();
    m_base.setFont(font);
    m_base.setForeground(color);
    if (m_hasContent) {
        m_inText.clear();
        QTextCursor c(m_view->document());
        c.select(QTextCursor::Document);
        c.setCharFormat(m_base);
        applyBlockFormat();
        applyRuns(m_runs);
    }
}

void HighlightedTranscript::setMaxHeight(int maxHeight)
{
    m_maxHeight = std::max(40, maxHeight);
    fitHeight();
}

void HighlightedTranscript::setContent(const QString &text, const QString &query, const QList<int> &matches,
                                       int currentIndex)
{
    const bool scroll = m_hasContent && (query != m_query || currentIndex != m_currentIndex);
    if (!m_hasContent || text != m_text) {
        m_text = text;
        m_runs.clear();
        m_inText.clear();
        // Emptied and filled in one edit, the document is new text to the layout, which then lays out
        // what is in sight and the rest a piece at a time.
        QTextDocument *doc = m_view->document();
        QTextCursor edit(doc);
        edit.beginEditBlock();
        doc->setPlainText(QString());
        QTextCursor c(doc);
        QTextBlockFormat block;
        block.setLineHeight(lineStep(), QTextBlockFormat::FixedHeight);
        // Every block the text's line breaks make takes the cursor's formats.
        c.setBlockFormat(block);
        c.insertText(text, m_base);
        edit.endEditBlock();
    }
    m_hasContent = true;
    m_query = query;
    m_matches = matches;
    m_currentIndex = currentIndex;
    applyRuns(runs(int(text.size()), int(query.trimmed().size()), matches, currentIndex));
    fitHeight();
    if (scroll) {
        // After the next layout, so the measure uses the width that frame has.
        QTimer::singleShot(0, this, &HighlightedTranscript::scrollToCurrent);
    }
}

void HighlightedTranscript::applyRuns(const QList<Run> &next)
{
    m_runs = next;
    m_todo.clear();
    m_sliceTimer.stop();
    if (next.isEmpty() && m_inText.isEmpty())
        return;
    const int length = int(m_text.size());
    // Each changed run makes the layout set its lines again at once, and a keystroke on a long
    // transcript changes every match: far more than a frame. What is in sight and around the current
    // match changes now; the rest a slice at a time between frames.
    int focus = 0;
    if (const auto at = std::find_if(next.cbegin(), next.cend(), [](const Run &r) { return r.current; });
        at != next.cend())
        focus = at->start;
    else if (m_currentIndex >= 0 && m_currentIndex < m_matches.size())
        focus = std::clamp(m_matches[m_currentIndex], 0, length);
    const QRect sight = m_view->viewport()->rect();
    const int top = m_view->cursorForPosition(sight.topLeft()).position();
    const int bottom = m_view->cursorForPosition(sight.bottomRight()).position() + 1;
    // The scroll brings the current match a third of the way down the view: a view's worth either side.
    const int reach = std::max(bottom - top, kMinReach);
    const int around = focus - reach, beyond = focus + reach;
    // Each slice costs a walk over the layout besides its lines: one slice when the two meet.
    if (around <= bottom && top <= beyond) {
        formatSlice(std::min(top, around), std::max(bottom, beyond));
    } else {
        formatSlice(top, bottom);
        formatSlice(around, beyond);
    }
    m_todo = {{focus, length}, {0, focus}};
    m_sliceTimer.start();
}

bool HighlightedTranscript::formatSlice(int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, int(m_text.size()));
    if (from >= to)
        return false;
    // The runs of a list that reach into the slice, cut to it; first and last index the whole ones.
    const auto within = [from, to](const QList<Run> &list, qsizetype *first = nullptr, qsizetype *last = nullptr) {
        const auto b = std::partition_point(list.cbegin(), list.cend(), [from](const Run &r) { return r.end <= from; });
        const auto e = std::partition_point(b, list.cend(), [to](const Run &r) { return r.start < to; });
        QList<Run> out;
        for (auto i = b; i != e; ++i) {
            if (std::max(i->start, from) < std::min(i->end, to))
                out.append({std::max(i->start, from), std::min(i->end, to), i->current});
        }
        if (first)
            *first = b - list.cbegin();
        if (last)
            *last = e - list.cbegin();
        return out;
    };
    qsizetype first = 0, last = 0;
    const QList<Run> was = within(m_inText, &first, &last);
    const QList<Run> want = within(m_runs);
    if (was == want)
        return false;

    // Only the runs that changed are re-formatted: a step touches two. Both lists are in text order,
    // so one walk over them finds what left and what came.
    QList<Run> gone, come;
    auto a = was.cbegin(), b = want.cbegin();
    while (a != was.cend() || b != want.cend()) {
        if (b == want.cend() || (a != was.cend() && a->start < b->start)) {
            gone << *a++;
        } else if (a == was.cend() || b->start < a->start) {
            come << *b++;
        } else {
            if (!(*a == *b)) {
                gone << *a;
                come << *b;
            }
            ++a;
            ++b;
        }
    }
    QTextCursor c(m_view->document());
    c.beginEditBlock();
    const auto format = [&c](int start, int end, const QTextCharFormat &f) {
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        c.setCharFormat(f);
    };
    // What a new run covers gets its new look anyway; only the rest of an old run goes back to plain.
    // While typing, each new run covers the old one at its start, so most resets fall away.
    auto cover = come.cbegin();
    for (const Run &r : std::as_const(gone)) {
        int from = r.start;
        while (cover != come.cend() && cover->end <= from)
            ++cover;
        for (auto k = cover; k != come.cend() && k->start < r.end && from < r.end; ++k) {
            if (k->start > from)
                format(from, k->start, m_base);
            from = std::max(from, k->end);
        }
        if (from < r.end)
            format(from, r.end, m_base);
    }
    QColor bg = QColor::fromRgba(AppColors::primary);
    QTextCharFormat other = m_base;
    bg.setAlphaF(0.18f);
    other.setBackground(bg);
    other.setFontWeight(QFont::DemiBold);
    QTextCharFormat current = m_base;
    bg.setAlphaF(0.55f);
    current.setBackground(bg);
    current.setFontWeight(QFont::Bold);
    current.setForeground(QColor::fromRgba(AppColors::white));
    for (const Run &r : std::as_const(come))
        format(r.start, r.end, r.current ? current : other);
    c.endEditBlock();

    // The parts of a cut run outside the slice keep the look they had.
    QList<Run> now = m_inText.first(first);
    if (first < last && m_inText[first].start < from)
        now.append({m_inText[first].start, from, m_inText[first].current});
    now += want;
    if (first < last && m_inText[last - 1].end > to)
        now.append({to, m_inText[last - 1].end, m_inText[last - 1].current});
    now += m_inText.sliced(last);
    m_inText = now;
    return true;
}

void HighlightedTranscript::formatNextSlices()
{
    // A slice that already reads right costs a look at its runs only: go on to the first that changes.
    while (!m_todo.isEmpty()) {
        const auto [from, to] = m_todo.first();
        const int end = std::min(to, from + kSliceChars);
        if (end >= to)
            m_todo.removeFirst();
        else
            m_todo.first().first = end;
        if (formatSlice(from, end))
            break;
    }
    if (!m_todo.isEmpty())
        m_sliceTimer.start();
}

void HighlightedTranscript::fitHeight()
{
    // The height the layout last reported: asking the document for its size would lay out all of a long
    // text at once.
    const int docHeight = int(std::ceil(m_docHeight)) + 2 * m_view->frameWidth() + 2;
    setFixedHeight(std::clamp(docHeight, 40, m_maxHeight));
}

QSize HighlightedTranscript::sizeHint() const
{
    return {200, height()};
}

void HighlightedTranscript::scrollToCurrent()
{
    if (!isVisible() || m_currentIndex < 0 || m_currentIndex >= m_matches.size())
        return;
    ++m_scrollRequests;
    QTextCursor c(m_view->document());
    c.setPosition(std::clamp(m_matches[m_currentIndex], 0, int(m_text.size())));
    QScrollBar *bar = m_view->verticalScrollBar();
    // The match's line a third of the way down the view.
    const int y = m_view->cursorRect(c).top() + bar->value();
    const int target = std::clamp(y - m_maxHeight / 3, bar->minimum(), bar->maximum());
    if (m_anim)
        m_anim->stop();
    m_anim = new QPropertyAnimation(bar, "value", this);
    m_anim->setDuration(220);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    m_anim->setStartValue(bar->value());
    m_anim->setEndValue(target);
    m_anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace norvel
