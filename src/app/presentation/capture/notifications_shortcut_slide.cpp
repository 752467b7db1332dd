#include "presentation/capture/notifications_shortcut_slide.h"

#include "core/l10n/app_tr.h"
#include "core/theme/app_colors.h"
#include "presentation/capture/capture_style.h"
#include "presentation/shared/kit/app_icons.h"

#include <QPainter>

namespace norvel {

using CaptureStyle::rgba;

NotificationsShortcutSlide::NotificationsShortcutSlide(bool isDark, QWidget *parent) : CarouselCard(isDark, parent)
{
    setObjectName(QStringLiteral("NotificationsShortcutSlide"));
}

void NotificationsShortcutSlide::setLatestTitle(const std::optional<QString> &title)
{
    m_latestTitle = title;
    update();
}

QString NotificationsShortcutSlide::bodyText() const
{
    return latestTitle().value_or(AppTr::t(QStringLiteral("notificationsEmpty")));
}

QString NotificationsShortcutSlide::linkText() const
{
    return AppTr::t(latestTitle() ? QStringLiteral("learnMore") : QStringLiteral("statsViewAll"));
}

void NotificationsShortcutSlide::activate()
{
    Q_EMIT notificationsRequested();
}

CarouselCard::Look NotificationsShortcutSlide::look() const
{
    return m_dark ? Look{rgba(AppColors::pinkNightFrom), rgba(AppColors::pinkNightTo), rgba(AppColors::pink500, 0.25)}
                  : Look{rgba(AppColors::pink50), rgba(AppColors::pink100), rgba(AppColors::pink500, 0.18)};
}

void NotificationsShortcutSlide::paintEvent(QPaintEvent *e)
{
    CarouselCard::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect().adjusted(padding, padding, -padding, -padding);
    const QRectF tile(box.left(), box.top(), 18 + 18, 18 + 18);
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(AppColors::pink500, m_dark ? 0.18 : 0.12));
    p.drawRoundedRect(tile, 10, 10);
    p.drawPixmap(QPointF(tile.left() + 9, tile.top() + 9),
                 AppIcons::pixmap(QStringLiteral("megaphone"), rgba(AppColors::pink500), 18, devicePixelRatioF()));

    const int x = int(tile.right()) + 12;
    const int w = box.right() - x;
    int y = box.top();
    const QFont titleFont = CaptureStyle::font(15, QFont::Bold);
    p.setFont(titleFont);
    p.setPen(titleColor());
    const int th = QFontMetrics(titleFont).height();
    p.drawText(QRect(x, y, w, th), Qt::AlignLeft | Qt::AlignVCenter, AppTr::t(QStringLiteral("notificationsTitle")));
    y += th + 2;
    const QFont body = CaptureStyle::font(13);
    p.setPen(secondaryColor());
    y += CaptureStyle::drawLines(p, QRect(x, y, w, QFontMetrics(body).height() * 2), bodyText(), body, 2);
    y += 4;
    const QFont link = CaptureStyle::font(13, QFont::Bold);
    p.setFont(link);
    p.setPen(rgba(AppColors::pink500));
    const QString lt = linkText();
    const QFontMetrics lm(link);
    p.drawText(QRect(x, y, lm.horizontalAdvance(lt) + 2, lm.height()), Qt::AlignLeft | Qt::AlignVCenter, lt);
    p.drawPixmap(QPointF(x + lm.horizontalAdvance(lt) + 4, y + (lm.height() - 9) / 2.0),
                 AppIcons::pixmap(QStringLiteral("arrow_forward"), rgba(AppColors::pink500), 9, devicePixelRatioF()));
}

} // namespace norvel
