#pragma once

#include "presentation/shared/kit/theme_follow.h"
#include "presentation/shared/kit/thin_scroll_bar.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace norvel {

// Small pieces that the sheets built from their own layouts share.
namespace SheetParts {

// A wrapped label for text that may come from outside: never read as markup.
inline QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// Keeps a left-aligned label's text at the leading edge of the layout whatever the direction of the
// text: a label otherwise aligns a right-to-left text to its far side, away from what it names. Centred
// and right-aligned labels keep their alignment.
inline void alignLeading(QLabel *label)
{
    const Qt::Alignment a = label->alignment();
    if ((a & Qt::AlignHorizontal_Mask) != Qt::AlignLeft)
        return;
    label->setAlignment(QStyle::visualAlignment(label->layoutDirection(), Qt::AlignLeading)
                        | (a & Qt::AlignVertical_Mask));
}

inline void setTextColor(QLabel *label, const QColor &color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    label->setPalette(pal);
}

// The label's text in a theme role, kept in the theme that shows.
inline void setTextRole(QLabel *label, ColorRole role)
{
    followTheme(label, [label, role] { setTextColor(label, colors().*role); });
}

// A plain label in the given pixel size, weight and colour.
inline QLabel *styledLabel(const QString &text, QWidget *parent, int pixelSize, QFont::Weight weight,
                           const QColor &color)
{
    auto *l = plainLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    setTextColor(l, color);
    return l;
}

// A plain label in the given pixel size and weight, its text in a theme role.
inline QLabel *styledLabel(const QString &text, QWidget *parent, int pixelSize, QFont::Weight weight, ColorRole role)
{
    QLabel *l = styledLabel(text, parent, pixelSize, weight, colors().*role);
    setTextRole(l, role);
    return l;
}

// The rounded bar at the top of a sheet that shows it can be dragged away.
inline QWidget *addDragHandle(QVBoxLayout *layout, QWidget *parent, const QColor &color, int width = 32)
{
    auto *handle = new QWidget(parent);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setFixedSize(width, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(color.name()));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    return handle;
}

// The same in a theme role, kept in the theme that shows.
inline void addDragHandle(QVBoxLayout *layout, QWidget *parent, ColorRole role, int width = 32)
{
    QWidget *handle = addDragHandle(layout, parent, colors().*role, width);
    followTheme(handle, [handle, role] {
        handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg((colors().*role).name()));
    });
}

// A bold title, scaled from the default font; named "title" so tests can find it.
inline QLabel *titleLabel(const QString &text, QWidget *parent, double scale)
{
    auto *title = plainLabel(text, parent);
    title->setObjectName(QStringLiteral("title"));
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    title->setFont(f);
    return title;
}

// A frameless, vertically scrolling area with the thin bar, showing the background of the view it sits in.
inline QScrollArea *rowScroller(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    ThinScrollBar::install(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace SheetParts

} // namespace norvel
