#pragma once

#include "core/theme/app_colors.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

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

// Draws plain text wrapped into at most maxLines lines, the last one cut with an ellipsis; answers the
// height used.
inline int drawLines(QPainter &p, const QRect &area, const QString &text, const QFont &font, int maxLines)
{
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QList<QPair<int, int>> lines; // start, length
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    p.save();
    p.setFont(font);
    int y = area.top();
    for (int i = 0; i < lines.size(); ++i) {
        QString part = text.mid(lines[i].first, lines[i].second);
        const bool last = i == lines.size() - 1;
        if (last && lines[i].first + lines[i].second < text.size())
            part = fm.elidedText(text.mid(lines[i].first), Qt::ElideRight, area.width());
        p.drawText(QRect(area.left(), y, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, part.trimmed());
        y += fm.height();
    }
    p.restore();
    return y - area.top();
}

} // namespace CaptureStyle

} // namespace norvel
