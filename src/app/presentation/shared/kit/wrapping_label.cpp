/*
 * Lays out, measures and paints a label's text with its own QTextLayout pass. layOut sets text,
 * font, alignment, direction and a wrap mode that may break inside an over-long word, then stacks
 * the lines within the width minus margins. heightForWidth, shownLines and paintEvent each run a
 * fresh layout at the width they use, so the lines measured match the lines painted.
 */
#include "presentation/shared/kit/wrapping_label.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace norvel {

WrappingLabel::WrappingLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height-for-width flag makes layouts ask heightForWidth for the width they grant.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal WrappingLabel::layOut(QTextLayout &layout, int width) const
{
    const QMargins m = contentsMargins();
    layout.setText(text());
    layout.setFont(font());
    QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()));
    // The text reads in the direction its first letter gives it, as in any label: an Arabic title in a
    // left-to-right window keeps its words, numbers and Latin names in their order.
    option.setTextDirection(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The floor of 1 keeps the line width positive when margins exceed the width.
        line.setLineWidth(std::max(1, width - m.left() - m.right()));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QStringList WrappingLabel::shownLines() const
{
    QTextLayout layout;
    layOut(layout, width());
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i)
        lines << text().mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength());
    return lines;
}

int WrappingLabel::heightForWidth(int width) const
{
    QTextLayout layout;
    // Rounds up so a fractional total is not cut short. For example, three lines of 16.8 give
    // 50.4, which becomes 51 plus margins.
    const int h = int(std::ceil(layOut(layout, width))) + contentsMargins().top() + contentsMargins().bottom();
    // The result is never lower than one line of the font.
    return std::max(h, fontMetrics().height());
}

QSize WrappingLabel::sizeHint() const
{
    const QSize natural = QLabel::sizeHint();
    // Keeps QLabel's natural width and takes the wrapped height at that width.
    return {natural.width(), heightForWidth(natural.width())};
}

QSize WrappingLabel::minimumSizeHint() const
{
    // Any width will do: the text wraps to it.
    return {fontMetrics().horizontalAdvance(QLatin1Char('W')), fontMetrics().height()};
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    QTextLayout layout;
    layOut(layout, width());
    layout.draw(&p, QPointF(contentsMargins().left(), contentsMargins().top()));
}

} // namespace norvel
