/*
 * A carousel card showing one of four feature tips, picked by the day of the year. tips() holds
 * each tip's icon, text keys, accent and gradient colours. look(), paintEvent and activate each
 * work out the current tip again when called. Painting draws the base card, then an icon tile, a
 * small label pill, a title of up to two lines and a description that shrinks to fit.
 */
#include "presentation/capture/feature_spotlight_slide.h"

#include "core/l10n/app_tr.h"
#include "core/theme/app_colors.h"
#include "core/utils/clock.h"
#include "presentation/capture/capture_style.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/snack_bar.h"

#include <QPainter>

namespace norvel {

using CaptureStyle::rgba;

FeatureSpotlightSlide::FeatureSpotlightSlide(bool isDark, QWidget *parent) : CarouselCard(isDark, parent)
{
    setObjectName(QStringLiteral("FeatureSpotlightSlide"));
}

const QList<FeatureSpotlightSlide::Tip> &FeatureSpotlightSlide::tips()
{
    // Order matters: activate switches on each tip's position in this list.
    static const QList<Tip> all = {
        {QStringLiteral("translate"), QStringLiteral("spotlightTranslate"), QStringLiteral("spotlightTranslateDesc"),
         AppColors::cyan500, AppColors::cyan50, AppColors::cyan100, AppColors::cyan950, AppColors::cyan800},
        {QStringLiteral("cloud_done"), QStringLiteral("spotlightCloud"), QStringLiteral("spotlightCloudDesc"),
         AppColors::emerald500, AppColors::emerald50, AppColors::emerald100, AppColors::emerald900,
         AppColors::emerald800},
        {QStringLiteral("picture_as_pdf"), QStringLiteral("spotlightPdf"), QStringLiteral("spotlightPdfDesc"),
         AppColors::error, AppColors::red50, AppColors::red100, AppColors::red950, AppColors::red900},
        {QStringLiteral("moon"), QStringLiteral("spotlightTheme"), QStringLiteral("spotlightThemeDesc"),
         AppColors::indigo500, AppColors::indigo50, AppColors::indigo100, AppColors::indigo950, AppColors::indigo900},
    };
    return all;
}

int FeatureSpotlightSlide::tipIndexFor(const QDateTime &now)
{
    const QDateTime yearStart(QDate(now.date().year(), 1, 1), QTime(0, 0));
    // This counts whole days since local midnight on 1 January. At noon on 5 February it is 35.5
    // days, truncated to 35, and 35 % 4 = 3 selects the theme tip.
    const qint64 days = yearStart.msecsTo(now) / (24LL * 3600 * 1000);
    return int(days % tips().size());
}

int FeatureSpotlightSlide::tipIndex() const
{
    return tipIndexFor(QDateTime::fromMSecsSinceEpoch(Clock::nowMs()));
}

void FeatureSpotlightSlide::activate()
{
    // The translation and PDF tips both lead to the library; the cloud tip also shows a two-second
    // confirmation snack.
    switch (tipIndex()) {
    case 0:
    case 2:
        Q_EMIT libraryRequested();
        break;
    case 1: {
        Q_EMIT cloudAiRequested();
        SnackBar::show(this, AppTr::t(QStringLiteral("switchedToCloudAI")), 2000);
        break;
    }
    case 3:
        Q_EMIT themePickerRequested();
        break;
    }
}

CarouselCard::Look FeatureSpotlightSlide::look() const
{
    const Tip &t = tips().at(tipIndex());
    return m_dark ? Look{rgba(t.darkFrom), rgba(t.darkTo), rgba(t.accent, 0.25)}
                  : Look{rgba(t.lightFrom), rgba(t.lightTo), rgba(t.accent, 0.18)};
}

void FeatureSpotlightSlide::paintEvent(QPaintEvent *e)
{
    CarouselCard::paintEvent(e);
    const Tip &t = tips().at(tipIndex());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect().adjusted(padding, padding, -padding, -padding);
    // The tile is a 20 px icon with 9 px of space on each side.
    const QRectF tile(box.left(), box.top(), 20 + 18, 20 + 18);
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(t.accent, m_dark ? 0.18 : 0.12));
    p.drawRoundedRect(tile, 10, 10);
    p.drawPixmap(QPointF(tile.left() + 9, tile.top() + 9),
                 AppIcons::pixmap(t.icon, rgba(t.accent), 20, devicePixelRatioF()));

    const int x = int(tile.right()) + 12;
    const int w = box.right() - x;
    int y = box.top();
    QFont label = CaptureStyle::font(11, QFont::Bold);
    label.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    const QFontMetrics lm(label);
    const QString tipLabel = AppTr::t(QStringLiteral("spotlightTipLabel"));
    // The pill hugs the label with 5 px on each side and 1 px above and below.
    const QRect pill(x, y, lm.horizontalAdvance(tipLabel) + 10, CaptureStyle::lineHeight(tipLabel, label) + 2);
    p.setBrush(rgba(t.accent, 0.15));
    p.drawRoundedRect(pill, 4, 4);
    p.setFont(label);
    p.setPen(rgba(t.accent));
    p.drawText(pill, Qt::AlignCenter, tipLabel);
    y += pill.height() + 4;
    // The title may take a second line; the description has the rest of the card.
    p.setPen(titleColor());
    // drawLines returns the height it used, which moves y down to where the description starts.
    y += CaptureStyle::drawLines(p, QRect(x, y, w, box.bottom() + 1 - y), AppTr::t(t.titleKey),
                                 CaptureStyle::font(15, QFont::Bold), 2);
    y += 2;
    p.setPen(secondaryColor());
    // A long translation in a narrow card steps down a size or two rather than lose its end.
    const QRect rest(x, y, w, box.bottom() + 1 - y);
    const QString desc = AppTr::t(t.descKey);
    int size = 13;
    // The size steps down from 13 px to no less than 11 px. At 11 px the text is drawn anyway, and
    // drawLines ends it with an ellipsis if it still overflows.
    while (size > 11 && CaptureStyle::wrappedHeight(desc, CaptureStyle::font(size), w) > rest.height())
        --size;
    CaptureStyle::drawLines(p, rest, desc, CaptureStyle::font(size));
}

} // namespace norvel
