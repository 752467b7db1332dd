#pragma once

#include "core/theme/app_colors.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <limits>

namespace norvel {

// Small helpers shared by the Record tab's views.
namespace CaptureStyle {

inline QColor rgba(QRgb c, double alpha = 1.0)
{
    return AppColors::withOpacity(c, alpha);
}

inline QFont font(double pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont f;
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// A label for text that may come from outside: never read as markup.
inline QLabel *plainLabel(QWidget *parent, bool wrap = false)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

using SheetParts::setTextColor;

// One line of text, from the rect's left edge, read in the given direction (a line of a longer text reads
// in that text's direction).
inline void drawSentence(QPainter &p, const QRectF &rect, const QString &text, Qt::LayoutDirection direction)
{
    p.save();
    p.setLayoutDirection(direction);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
}

// One line in its own reading direction: a right-to-left sentence reads from the right, with a number or
// duration set into it (isolated) where the sentence puts it.
inline void drawSentence(QPainter &p, const QRectF &rect, const QString &text)
{
    drawSentence(p, rect, text, text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

// The height of one line of the text in the font, a fallback font's taller glyphs included.
inline int lineHeight(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return std::max(QFontMetrics(font).height(), line.isValid() ? qCeil(line.height()) : 0);
}

// How drawLines and wrappedHeight wrap a text: at word boundaries, or anywhere, in its own direction.
inline QTextOption wrapOption(const QString &text)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
}

// The height of the text wrapped to width as drawLines wraps it, every line whole.
inline int wrappedHeight(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.setTextOption(wrapOption(text));
    int used = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        used += qCeil(line.height());
    }
    layout.endLayout();
    return used;
}

// Draws plain text wrapped to the area's width, in as many lines as fit whole in its height (and at most
// maxLines); when text is left over, the last line ends with an ellipsis. Each line is as high as its own
// glyphs need, a fallback font's included, and reads in the text's own direction from the area's left edge.
// Answers the height used.
inline int drawLines(QPainter &p, const QRect &area, const QString &text, const QFont &font,
                     int maxLines = std::numeric_limits<int>::max())
{
    const QTextOption option = wrapOption(text);
    const Qt::LayoutDirection direction = option.textDirection();
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    struct Line
    {
        int start, length;
        int height;
    };
    QList<Line> lines;
    int used = 0;
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        const int h = qCeil(line.height());
        if (used + h > area.height())
            break;
        lines.append({line.textStart(), line.textLength(), h});
        used += h;
    }
    layout.endLayout();
    p.save();
    p.setFont(font);
    const QFontMetrics fm(font);
    int y = area.top();
    for (int i = 0; i < lines.size(); ++i) {
        QString part = text.mid(lines[i].start, lines[i].length);
        if (i == lines.size() - 1 && lines[i].start + lines[i].length < text.size())
            part = fm.elidedText(text.mid(lines[i].start).simplified(), Qt::ElideRight, area.width());
        drawSentence(p, QRect(area.left(), y, area.width(), lines[i].height), part.trimmed(), direction);
        y += lines[i].height;
    }
    p.restore();
    return y - area.top();
}

// A one-line link followed by a small forward arrow, cut with an ellipsis to stay within width.
inline void drawLink(QPainter &p, const QPoint &at, int width, const QString &text, const QFont &font,
                     const QColor &color, qreal dpr)
{
    constexpr int arrow = 9;
    const QFontMetrics fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, std::max(0, width - arrow - 4));
    const int tw = fm.horizontalAdvance(shown);
    const int h = lineHeight(shown, font);
    p.save();
    p.setFont(font);
    p.setPen(color);
    drawSentence(p, QRect(at.x(), at.y(), tw + 2, h), shown);
    p.drawPixmap(QPointF(at.x() + tw + 4, at.y() + (h - arrow) / 2.0),
                 AppIcons::pixmap(QStringLiteral("arrow_forward"), color, arrow, dpr));
    p.restore();
}

} // namespace CaptureStyle

} // namespace norvel
