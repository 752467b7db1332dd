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

namespace norvel {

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
            &HighlightedTranscript::fitHeight);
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
        const QList<Run> keep = m_runs;
        m_runs.clear();
        QTextCursor c(m_view->document());
        c.select(QTextCursor::Document);
        c.setCharFormat(m_base);
        applyBlockFormat();
        applyRuns(keep);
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
        QTextCursor c(m_view->document());
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        QTextBlockFormat block;
        block.setLineHeight(lineStep(), QTextBlockFormat::FixedHeight);
        // Every block the text's line breaks make takes the cursor's formats.
        c.setBlockFormat(block);
        c.insertText(text, m_base);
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
    // Only the runs that changed are re-formatted: a keystroke on a long transcript touches the old and
    // new matches, not the whole text, and a step touches two. Both lists are in text order, so one
    // walk over them finds what left and what came.
    QList<Run> gone, come;
    auto a = m_runs.cbegin(), b = next.cbegin();
    while (a != m_runs.cend() || b != next.cend()) {
        if (b == next.cend() || (a != m_runs.cend() && a->start < b->start)) {
            gone << *a++;
        } else if (a == m_runs.cend() || b->start < a->start) {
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
    m_runs = next;
    if (gone.isEmpty() && come.isEmpty())
        return;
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
}

void HighlightedTranscript::fitHeight()
{
    const int docHeight = int(std::ceil(m_view->document()->size().height())) + 2 * m_view->frameWidth() + 2;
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
