/*
 * Small helpers shared by the note detail widgets: colours as style-sheet rgba strings, plain-text
 * labels, icon buttons, and coloured pill buttons that can be repainted. They also tear down
 * rebuilt rows in a way that tolerates deletion from a row's own signal.
 */
#include "presentation/memories/note_detail_widgets.h"

#include "presentation/shared/kit/app_icons.h"

#include <QLabel>
#include <QLayout>
#include <QToolButton>

#include <cmath>

namespace norvel::note_detail {

QString css(QRgb c, double alpha)
{
    return AppColors::cssRgba(c, int(std::round(alpha * 255)));
}

QLabel *plain(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QToolButton *iconButton(QWidget *parent, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(20, 20));
    return b;
}

QToolButton *pill(QWidget *parent, const QString &objectName, const QString &icon, const QString &text, QColor color)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(16, 16));
    b->setText(text);
    paintPill(b, icon, color);
    return b;
}

// Text and icon use the full colour, and the background uses the same colour at 10% opacity.
void paintPill(QToolButton *b, const QString &icon, QColor color)
{
    b->setIcon(AppIcons::icon(icon, color, 16));
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 12px; "
                                    "padding: 4px 10px; font-weight: 600; }")
                         .arg(color.name(), css(color.rgba(), 0.10)));
}

void restyle(QWidget *w, const QString &css)
{
    if (w->styleSheet() != css)
        w->setStyleSheet(css);
}

void discard(QWidget *w)
{
    // Hidden first so the row disappears at once. Removing the parent takes it out of its parent's
    // children now, while deleteLater defers the actual deletion.
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

// takeAt(0) runs until the layout is empty. A nested layout is emptied recursively and then
// deleted as the item itself. For a widget item, only the item wrapper is deleted here, because
// the widget goes through discard.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            discard(w);
        else if (QLayout *l = item->layout())
            clearLayout(l);
        delete item;
    }
}

} // namespace norvel::note_detail
