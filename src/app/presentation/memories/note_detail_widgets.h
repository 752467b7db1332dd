#pragma once

#include "core/theme/app_colors.h"

#include <QColor>
#include <QString>

class QLabel;
class QLayout;
class QToolButton;
class QWidget;

namespace norvel::note_detail {

// A colour as a style-sheet rgba() with the given opacity.
QString css(QRgb c, double alpha = 1.0);
// A label that shows its text literally: note text is never markup.
QLabel *plain(QWidget *parent, const QString &text = {});
QToolButton *iconButton(QWidget *parent, const QString &name);
// A small rounded chip with an icon and a label in one colour over a faint fill of it.
QToolButton *pill(QWidget *parent, const QString &objectName, const QString &icon, const QString &text, QColor color);
// Gives a pill its icon and colours again, in color.
void paintPill(QToolButton *b, const QString &icon, QColor color);
// Re-polishing a widget costs as much as its first styling, so unchanged sheets are not set again.
void restyle(QWidget *w, const QString &css);
// Rebuilt rows may be cleared from inside one of their own buttons' signals, so they are detached at
// once and deleted later.
void discard(QWidget *w);
void clearLayout(QLayout *layout);

} // namespace norvel::note_detail
