/*
 * Pages sideways through a repeating cycle of three cards: statistics, notice and tip.
 * Neighbouring cards peek in at the sides. m_position is a fractional page index, and it is moved
 * by the slide animation (animateTo), by swipes through SwipeTracker, by jumpTo and by the
 * auto-advance timer. Every move goes through setPosition, which clamps the index, updates the
 * current page and the dot animation, and calls layoutCards. layoutCards keeps only the cards
 * within one page of the position and builds missing ones with makeCard. Statistics and notice
 * data are cached here so that newly built cards start with them.
 */
#include "presentation/capture/promo_carousel.h"

#include "core/theme/theme_controller.h"
#include "presentation/capture/capture_style.h"
#include "presentation/capture/feature_spotlight_slide.h"
#include "presentation/capture/notifications_shortcut_slide.h"
#include "presentation/capture/stats_slide.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace norvel {

using CaptureStyle::rgba;

namespace {
// Space on each side of every page dot.
constexpr int dotGap = 3;
} // namespace

PromoCarousel::PromoCarousel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PromoCarousel"));
    // The 150 px card band plus 16 px for the dots below it.
    setFixedHeight(bandHeight + dotsHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_dark = ThemeController::instance().current().isDark();

    m_slide.setDuration(slideMs);
    m_slide.setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation frame goes through setPosition, so card layout and dots follow the slide.
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setPosition(v.toDouble()); });

    m_dotAnim.setDuration(250);
    m_dotAnim.setStartValue(0.0);
    m_dotAnim.setEndValue(1.0);
    // Runs 0 to 1 over 250 ms. paintEvent uses it to widen the new current dot and narrow the
    // previous one.
    connect(&m_dotAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_dotProgress = v.toDouble();
        update();
    });

    m_timer.setInterval(autoAdvanceMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Only when laid out; a tick before that does nothing.
        if (width() > 0)
            animateTo(m_currentPage + 1);
    });
    m_timer.start();

    // Cards take the dark flag only when constructed, so a theme change deletes them all and
    // layoutCards rebuilds the visible ones with the new flag.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] {
        m_dark = ThemeController::instance().current().isDark();
        qDeleteAll(m_cards);
        m_cards.clear();
        layoutCards();
    });
    layoutCards();
}

PromoCarousel::~PromoCarousel()
{
    m_timer.stop();
    m_slide.stop();
}

void PromoCarousel::setStatsEntries(const QList<StatsSlide::Entry> &entries)
{
    // Kept so that cards created later by makeCard get the same entries.
    m_statsEntries = entries;
    for (CarouselCard *card : std::as_const(m_cards))
        if (auto *stats = qobject_cast<StatsSlide *>(card))
            stats->setEntries(entries);
}

void PromoCarousel::setLatestNotice(const std::optional<QString> &title, bool loadFailed)
{
    // Cached for notice cards created later, as with the statistics entries.
    m_latestNotice = title;
    m_noticesFailed = loadFailed;
    for (CarouselCard *card : std::as_const(m_cards))
        if (auto *notices = qobject_cast<NotificationsShortcutSlide *>(card))
            notices->setLatestTitle(title, loadFailed);
}

int PromoCarousel::cardIndexFor(int page)
{
    // The double modulo keeps the result in 0..2 even for negative pages: -1 % 3 is -1, plus 3 is
    // 2, and 2 % 3 is 2.
    return ((page % 3) + 3) % 3;
}

QSize PromoCarousel::sizeHint() const
{
    return {360, bandHeight + dotsHeight};
}

double PromoCarousel::pageWidth() const
{
    // Floored at 1 so the page width stays positive while the widget still has zero width.
    return std::max(1.0, width() * viewportFraction);
}

CarouselCard *PromoCarousel::makeCard(int page)
{
    CarouselCard *card = nullptr;
    // With startPage 100000, 100000 % 3 is 1, so the notice card is the first one shown.
    switch (cardIndexFor(page)) {
    case 0: {
        auto *stats = new StatsSlide(m_dark, this);
        stats->setEntries(m_statsEntries);
        connect(stats, &StatsSlide::libraryRequested, this, &PromoCarousel::libraryRequested);
        card = stats;
        break;
    }
    case 1: {
        auto *notices = new NotificationsShortcutSlide(m_dark, this);
        notices->setLatestTitle(m_latestNotice, m_noticesFailed);
        connect(notices, &NotificationsShortcutSlide::notificationsRequested, this,
                &PromoCarousel::notificationsRequested);
        card = notices;
        break;
    }
    default: {
        auto *tip = new FeatureSpotlightSlide(m_dark, this);
        connect(tip, &FeatureSpotlightSlide::libraryRequested, this, &PromoCarousel::libraryRequested);
        connect(tip, &FeatureSpotlightSlide::cloudAiRequested, this, &PromoCarousel::cloudAiRequested);
        connect(tip, &FeatureSpotlightSlide::themePickerRequested, this, &PromoCarousel::themePickerRequested);
        card = tip;
        break;
    }
    }
    // Cards are created after the carousel may already be visible, so they are shown explicitly.
    card->show();
    return card;
}

void PromoCarousel::layoutCards()
{
    // The live window runs one page beyond each side of the position. At rest on 100000 it covers
    // 99999..100001. At 100000.4 it covers 99999..100002.
    const int first = int(std::floor(m_position)) - 1;
    const int last = int(std::ceil(m_position)) + 1;
    // Cards far from the view are released, as a pager does.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        // erase returns the next iterator, so removal during the loop does not skip any entry.
        if (it.key() < first || it.key() > last) {
            delete it.value();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    const double pw = pageWidth();
    // The page at m_position is centred and each other page is offset by whole page widths. For
    // example, width 400 gives pw 352 and left0 24, so the next page starts at 376 and 24 px of it
    // peeks in.
    const double left0 = (width() - pw) / 2.0;
    for (int page = first; page <= last; ++page) {
        // Position is clamped at 0, so pages below 0 never get a card.
        if (page < 0)
            continue;
        CarouselCard *card = m_cards.value(page);
        if (!card)
            card = m_cards.insert(page, makeCard(page)).value();
        card->setGeometry(int(std::round(left0 + (page - m_position) * pw)), 0, int(std::round(pw)), bandHeight);
    }
}

void PromoCarousel::setPosition(double position)
{
    // Negative positions from swipes or animations stop at page 0.
    m_position = std::max(0.0, position);
    // The current page changes once the position passes halfway between pages.
    const int page = int(std::lround(m_position));
    if (page != m_currentPage) {
        // The old dot index is recorded before m_currentPage changes, so paintEvent can shrink
        // that dot from 16 back to 6.
        m_previousDot = cardIndexFor(m_currentPage);
        m_currentPage = page;
        m_dotAnim.stop();
        m_dotProgress = 0;
        // Restarting from 0 lets a page change in the middle of the previous dot morph begin its
        // morph afresh.
        m_dotAnim.start();
    }
    layoutCards();
    update();
}

void PromoCarousel::animateTo(int page)
{
    m_slide.stop();
    // Starting from the present fractional position lets an interrupted slide continue without a
    // jump.
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(double(std::max(0, page)));
    m_slide.start();
}

void PromoCarousel::jumpTo(int page)
{
    m_slide.stop();
    // Moves without animation; any running slide is stopped first so it does not pull the position
    // back.
    setPosition(std::max(0, page));
}

void PromoCarousel::resizeEvent(QResizeEvent *)
{
    layoutCards();
}

void PromoCarousel::tapAt(const QPoint &pos)
{
    // Hands the tap to the first live card whose geometry contains the point. A point outside
    // every card is ignored.
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (it.value()->geometry().contains(pos)) {
            // The point is made relative to the card's top-left corner before the card gets it.
            it.value()->tap(pos - it.value()->geometry().topLeft());
            return;
        }
    }
}

void PromoCarousel::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Stopping the slide lets the drag start from where the cards are right now.
    m_slide.stop();
    m_swipe.press(e->position(), m_position);
}

void PromoCarousel::mouseMoveEvent(QMouseEvent *e)
{
    // The tracker returns a position only for some moves; the position changes only when it does.
    if (const auto position = m_swipe.move(e->position(), pageWidth()))
        setPosition(*position);
}

void PromoCarousel::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_swipe.isPressed())
        return;
    bool drag = false;
    // release yields the page to settle on and reports whether the gesture was a drag. The
    // carousel animates there either way, and a press that was not a drag is also treated as a
    // tap.
    animateTo(m_swipe.release(m_position, &drag));
    if (!drag)
        tapAt(e->position().toPoint());
}

void PromoCarousel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int current = cardIndexFor(m_currentPage);
    // The current dot grows from 6 to 16 and the previous one shrinks from 16 to 6; the rest stay
    // 6. The total stays 46 throughout: (6 + 10t) + (16 - 10t) + 6 + 3 × 6 gaps.
    const auto widthOf = [&](int k) {
        const double t = m_dotProgress;
        if (k == current)
            return 6 + 10 * t;
        if (k == m_previousDot && m_previousDot != current)
            return 16 - 10 * t;
        return 6.0;
    };
    double total = 0;
    for (int k = 0; k < 3; ++k)
        total += widthOf(k) + 2 * dotGap;
    // The row of dots is centred horizontally.
    double x = (width() - total) / 2.0;
    // The dots sit 10 px below the band, the gap counted in dotsHeight.
    const double y = bandHeight + 10;
    const QColor on = m_dark ? AppColors::withAlpha(AppColors::white, 138) : rgba(AppColors::gray400);
    const QColor off = m_dark ? AppColors::withAlpha(AppColors::white, 31) : rgba(AppColors::gray200);
    for (int k = 0; k < 3; ++k) {
        const double w = widthOf(k);
        p.setBrush(k == current ? on : off);
        p.drawRoundedRect(QRectF(x + dotGap, y, w, 6), 3, 3);
        x += w + 2 * dotGap;
    }
}

} // namespace norvel
