/*
 * Draws the carousel's notice card and reports taps on it. The card shows a megaphone tile, a
 * one-line heading, a body and a link. setLatestTitle stores the newest title and the failure
 * flag, then repaints. bodyText and linkText derive their text from that stored pair each time the
 * card paints. activate emits notificationsRequested, and the background colours come from look(),
 * chosen by the dark flag the card was built with.
 */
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

void NotificationsShortcutSlide::setLatestTitle(const std::optional<QString> &title, bool loadFailed)
{
    m_latestTitle = title;
    m_loadFailed = loadFailed;
    update();
}

QString NotificationsShortcutSlide::bodyText() const
{
    // A failed query is not an empty one: the card says what the notifications screen says.
    if (latestTitle())
        return *latestTitle();
    // With no title, the flag picks the text: a failed load gives "notificationsError", otherwise
    // "notificationsEmpty".
    return AppTr::t(m_loadFailed ? QStringLiteral("notificationsError") : QStringLiteral("notificationsEmpty"));
}

QString NotificationsShortcutSlide::linkText() const
{
    // The link reads "learnMore" when a title is shown, and "statsViewAll" when only the empty or
    // error line is.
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
    // The tile is 36 square. The 18 px icon placed 9 in from its corner sits centred: 9 + 18 + 9 =
    // 36.
    const QRectF tile(box.left(), box.top(), 18 + 18, 18 + 18);
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(AppColors::pink500, m_dark ? 0.18 : 0.12));
    p.drawRoundedRect(tile, 10, 10);
    p.drawPixmap(QPointF(tile.left() + 9, tile.top() + 9),
                 AppIcons::pixmap(QStringLiteral("megaphone"), rgba(AppColors::pink500), 18, devicePixelRatioF()));

    // The text column starts 12 px right of the tile and runs to the box's right edge.
    const int x = int(tile.right()) + 12;
    const int w = box.right() - x;
    int y = box.top();
    // The link keeps its line under the body; the body has what the title and the link leave.
    const QFont link = CaptureStyle::font(13, QFont::Bold);
    const QString lt = linkText();
    // The link's line height plus the 4 px gap used when drawing it. This room is taken off both
    // text rects so the link always keeps its line inside the card.
    const int linkRoom = CaptureStyle::lineHeight(lt, link) + 4;
    p.setPen(titleColor());
    // The heading is capped at one line. drawLines returns the height it used, which moves y down.
    y += CaptureStyle::drawLines(p, QRect(x, y, w, box.bottom() + 1 - y - linkRoom),
                                 AppTr::t(QStringLiteral("notificationsTitle")), CaptureStyle::font(15, QFont::Bold),
                                 1);
    y += 2;
    p.setPen(secondaryColor());
    y += CaptureStyle::drawLines(p, QRect(x, y, w, box.bottom() + 1 - y - linkRoom), bodyText(),
                                 CaptureStyle::font(13));
    // The link goes 4 px under the body, the same 4 counted in linkRoom.
    CaptureStyle::drawLink(p, QPoint(x, y + 4), w, lt, link, rgba(AppColors::pink500), devicePixelRatioF());
}

} // namespace norvel
