/*
 * A widget that paints plain text wrapped to its width and stops after m_maxLines lines, eliding
 * the last line when more text follows. layoutLines is the one place where lines are made;
 * heightForWidth, shownLines and paintEvent all call it, so the measured height and the painted
 * lines agree. Setters that can change the size call updateGeometry, and those that change the
 * look call update.
 */
#include "presentation/memories/clamped_text.h"

#include "core/l10n/bidi_isolate.h"

#include <QPainter>
#include <QTextLayout>

namespace norvel {

ClampedText::ClampedText(QWidget *parent) : HeightForWidthWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ClampedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The accessible name is capped at the first 500 characters.
    setAccessibleName(text.left(500));
    updateGeometry();
    update();
}

void ClampedText::setMaxLines(int lines)
{
    m_maxLines = std::max(1, lines);
    updateGeometry();
    update();
}

void ClampedText::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ClampedText::setLineHeight(double factor)
{
    m_lineHeight = factor;
    updateGeometry();
}

int ClampedText::lineStep() const
{
    return lineStep(fontMetrics(), m_lineHeight);
}

int ClampedText::lineStep(const QFontMetrics &metrics, double factor)
{
    // A 17 px font at factor 1.5 gives 25.5, rounded up to 26.
    return int(std::ceil(metrics.height() * factor));
}

QList<ClampedText::Line> ClampedText::layoutLines(int width) const
{
    QList<Line> out;
    width = std::max(10, width);
    qsizetype from = 0;
    // Each paragraph between newlines is laid out on its own, with its own direction. The <= lets
    // a text that ends in a newline give a last, empty paragraph.
    while (from <= m_text.size() && out.size() < m_maxLines) {
        qsizetype nl = m_text.indexOf(QLatin1Char('\n'), from);
        const bool last = nl < 0;
        if (last)
            nl = m_text.size();
        const QString para = m_text.mid(from, nl - from);
        const bool rightToLeft = para.isRightToLeft();
        QTextLayout layout(para, font());
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        while (out.size() < m_maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            out.append({para.mid(line.textStart(), line.textLength()), false, rightToLeft});
            // On the last allowed line, if text remains past it, the line is redone and elided to
            // width. It is rebuilt from the rest of its paragraph, at most 200 characters beyond
            // the line, plus an ellipsis, so the ellipsis shows even when the cut falls at a
            // paragraph's end.
            if (out.size() == m_maxLines) {
                const qsizetype end = from + line.textStart() + line.textLength();
                if (end < m_text.size()) {
                    // What is cut off shows as an ellipsis on the last line.
                    const QString rest = para.mid(line.textStart()).left(line.textLength() + 200);
                    out.last()
                        = {fontMetrics().elidedText(rest + QChar(0x2026), Qt::ElideRight, width), true, rightToLeft};
                }
                break;
            }
        }
        layout.endLayout();
        if (last)
            break;
        // Skips the newline itself.
        from = nl + 1;
    }
    return out;
}

QStringList ClampedText::shownLines() const
{
    QStringList out;
    for (const Line &l : layoutLines(width()))
        out << l.text;
    return out;
}

int ClampedText::heightForWidth(int width) const
{
    // Never less than one line's height, even for empty text.
    return std::max(1, int(layoutLines(width).size())) * lineStep();
}

QSize ClampedText::minimumSizeHint() const
{
    return {40, lineStep()};
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    const int step = lineStep();
    // Centres the font's height in the step and adds the ascent to reach the baseline: a step of
    // 26 and a height of 17 give 4 px plus the ascent.
    const int ascentPad = (step - fontMetrics().height()) / 2 + fontMetrics().ascent();
    int y = 0;
    for (const Line &l : layoutLines(width())) {
        // Each line in its paragraph's direction, from the left edge as every row of the screen.
        p.drawText(0, y + ascentPad, inDirection(l.text, l.rightToLeft));
        y += step;
    }
}

} // namespace norvel
