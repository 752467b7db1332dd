/*
 * Draws a notice's severity as a fixed-size rounded pill, filled with the severity palette's
 * background and holding the palette icon and the upper-cased severity name, both in its
 * foreground colour. sizeHint and paintEvent use the same padding constants and the same bold 11
 * px font, so the hinted width matches what is drawn.
 */
#include "presentation/shared/notices/severity_pill.h"

#include "core/l10n/bidi_isolate.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/notices/notice_palette.h"

#include <QPainter>
#include <QPainterPath>

namespace norvel {

namespace {
constexpr int iconSize = 14;
constexpr int padH = 8;
constexpr int gap = 4;
} // namespace

SeverityPill::SeverityPill(AdminNoticeSeverity severity, QWidget *parent) : QWidget(parent), m_severity(severity)
{
    setObjectName(QStringLiteral("severityPill"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString SeverityPill::text() const
{
    return adminNoticeSeverityName(m_severity).toUpper();
}

QFont SeverityPill::pillFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    return f;
}

QSize SeverityPill::sizeHint() const
{
    const QFontMetrics fm(pillFont());
    // Width is padH + icon + gap + text + padH. A 50 px name gives 8 + 14 + 4 + 50 + 8 = 84 px.
    // Height is the taller of the icon and the font's line height, plus 6 px.
    return {padH + iconSize + gap + fm.horizontalAdvance(text()) + padH, std::max(iconSize, fm.height()) + 6};
}

void SeverityPill::paintEvent(QPaintEvent *)
{
    const NoticePalette pal = NoticePalette::of(m_severity);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A corner radius of half the height turns both ends into full semicircles at any height.
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(path, pal.background);
    p.drawPixmap(padH, (height() - iconSize) / 2,
                 AppIcons::pixmap(pal.icon, pal.foreground, iconSize, devicePixelRatioF()));
    p.setFont(pillFont());
    p.setPen(pal.foreground);
    p.drawText(QRect(padH + iconSize + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
               inOwnDirection(text()));
}

} // namespace norvel
