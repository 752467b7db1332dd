#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace norvel {

// The look the More tab's cards share.
class AccountStyle
{
public:
    // Also keeps a left-aligned label at the leading edge in every script.
    static void setLook(QLabel *label, int px, QFont::Weight weight, const QColor &color);
    // A rounded card in the surface colour with a one-pixel border, over the whole widget.
    static void paintCard(QWidget *widget, const QColor &border);
};

} // namespace norvel
