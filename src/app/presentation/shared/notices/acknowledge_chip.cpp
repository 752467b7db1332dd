/*
 * Creates a compact "Acknowledge" push button in a notice's colour. The text uses the colour
 * itself and the background uses the same colour at 12 % alpha. The background is written as ARGB
 * hex because name() without a format drops the alpha.
 */
#include "presentation/shared/notices/acknowledge_chip.h"

#include "core/l10n/app_tr.h"

namespace norvel {

AcknowledgeChip::AcknowledgeChip(const QColor &color, QWidget *parent)
    : QPushButton(AppTr::t(QStringLiteral("acknowledge")), parent)
{
    setObjectName(QStringLiteral("acknowledge"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(28);
    QColor tint = color;
    tint.setAlphaF(0.12);
    setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; "
                                 "padding: 4px 10px; font-size: 12px; font-weight: 600; }")
                      .arg(color.name(), tint.name(QColor::HexArgb)));
}

} // namespace norvel
