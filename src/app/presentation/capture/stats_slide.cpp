/*
 * Computes and paints the statistics card: how many notes fall in today, the last seven days or
 * the current month, and their total minutes. entriesOf turns MeetingNote dates into local
 * QDateTime entries, and setEntries stores them. figures runs compute against Clock::nowMs at each
 * paint, so the counts follow the clock without new data. Three header pills choose the range
 * through tap; any other tap goes to CarouselCard::tap, and activate emits libraryRequested.
 * pillRect serves both painting and hit testing, so the pills are drawn where they react.
 */
#include "presentation/capture/stats_slide.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/app_colors.h"
#include "core/utils/clock.h"
#include "core/utils/date_time.h"
#include "presentation/capture/capture_style.h"
#include "presentation/capture/ring_painter.h"
#include "presentation/shared/kit/app_icons.h"

#include <QPainter>

#include <cmath>

namespace norvel {

using CaptureStyle::rgba;

namespace {
constexpr int headerHeight = 22;
constexpr int ringSide = 56;

// Translation keys for the pill labels; any other value falls through to an empty key.
const char *pillKey(StatsSlide::Range r)
{
    switch (r) {
    case StatsSlide::Range::day:
        return "statsDay";
    case StatsSlide::Range::week:
        return "statsWeek";
    case StatsSlide::Range::month:
        return "statsMonth";
    }
    return "";
}
} // namespace

StatsSlide::StatsSlide(bool isDark, QWidget *parent) : CarouselCard(isDark, parent)
{
    setObjectName(QStringLiteral("StatsSlide"));
}

QDateTime StatsSlide::rangeStart(Range range, const QDateTime &now)
{
    switch (range) {
    case Range::day:
        // The day range starts at local midnight of now's date.
        return QDateTime(now.date(), QTime(0, 0));
    case Range::week:
        // The week range is a rolling 7 × 24 hours back from now, not a calendar week.
        return now.addSecs(-7 * 24 * 3600);
    case Range::month:
        // The month range starts at 00:00 on the first of now's month.
        return QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    }
    return now;
}

StatsSlide::Figures StatsSlide::compute(const QList<Entry> &notes, Range range, const QDateTime &now)
{
    const QDateTime start = rangeStart(range, now);
    Figures f;
    double seconds = 0;
    for (const Entry &e : notes) {
        // createdDate is preferred and recordedAt is the fallback. An entry with neither date is
        // skipped.
        const std::optional<QDateTime> &when = e.createdDate ? e.createdDate : e.recordedAt;
        // Only strictly later times count, so a note stamped exactly at the range start is left
        // out.
        if (!when || !(*when > start))
            continue;
        ++f.count;
        // A note without a duration still counts as one note but adds 0 seconds.
        seconds += e.durationSeconds.value_or(0);
    }
    // For example, 90 s gives 1.5, which rounds to 2 minutes; 89 s gives 1.
    f.minutes = int(std::round(seconds / 60.0)); // halves away from zero
    return f;
}

QList<StatsSlide::Entry> StatsSlide::entriesOf(const QList<MeetingNote> &notes)
{
    const auto toLocal = [](const std::optional<DateTime> &d) -> std::optional<QDateTime> {
        if (!d)
            return std::nullopt;
        const DateTime l = d->toLocal();
        return QDateTime(QDate(l.year(), l.month(), l.day()),
                         QTime(l.hour(), l.minute(), l.second(), l.microsecond() / 1000));
    };
    QList<Entry> out;
    out.reserve(notes.size());
    for (const MeetingNote &n : notes)
        out.append({toLocal(n.createdDate()), toLocal(n.recordedAt()), n.durationSeconds()});
    return out;
}

StatsSlide::Figures StatsSlide::figures() const
{
    return compute(m_entries, m_range, QDateTime::fromMSecsSinceEpoch(Clock::nowMs()));
}

void StatsSlide::setEntries(const QList<Entry> &entries)
{
    m_entries = entries;
    update();
}

void StatsSlide::setRange(Range range)
{
    m_range = range;
    update();
}

QString StatsSlide::title() const
{
    switch (m_range) {
    case Range::day:
        return AppTr::t(QStringLiteral("statsToday"));
    case Range::week:
        return AppTr::t(QStringLiteral("statsThisWeek"));
    case Range::month:
        return AppTr::t(QStringLiteral("statsThisMonth"));
    }
    return {};
}

QRect StatsSlide::pillRect(Range range) const
{
    const QFont f = CaptureStyle::font(11, QFont::Bold);
    const QFontMetrics fm(f);
    const QRect box = boxRect().adjusted(padding, padding, -padding, -padding);
    // Pills are laid right to left from the box's right edge: month rightmost, then week, then
    // day. Each is its label's advance plus 16 wide, with 4 px between pills.
    int x = box.right() + 1;
    for (Range r : {Range::month, Range::week, Range::day}) {
        const int w = fm.horizontalAdvance(AppTr::t(QString::fromLatin1(pillKey(r)))) + 16;
        x -= w;
        // Each pill is the font height plus 6 tall, aligned with the top of the box.
        if (r == range)
            return {x, box.top(), w, fm.height() + 6};
        x -= 4;
    }
    // Reached only for a Range outside the three listed.
    return {};
}

void StatsSlide::tap(const QPoint &pos)
{
    for (Range r : {Range::day, Range::week, Range::month}) {
        if (pillRect(r).contains(pos)) {
            // Returning here keeps a pill tap from reaching CarouselCard::tap.
            setRange(r); // a pill changes the range only
            return;
        }
    }
    CarouselCard::tap(pos);
}

void StatsSlide::activate()
{
    Q_EMIT libraryRequested();
}

CarouselCard::Look StatsSlide::look() const
{
    return m_dark ? Look{rgba(AppColors::indigo950), rgba(AppColors::statsDarkTo), rgba(AppColors::indigo500, 0.20)}
                  : Look{rgba(AppColors::indigo50), rgba(AppColors::violet50), rgba(AppColors::indigo500, 0.15)};
}

void StatsSlide::paintEvent(QPaintEvent *e)
{
    CarouselCard::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect().adjusted(padding, padding, -padding, -padding);

    // Header: title and range pills.
    // The title has the room left of the pills, cut with an ellipsis when a translation needs more.
    p.setPen(titleColor());
    // The title ends 8 px left of the day pill, which is the leftmost pill.
    CaptureStyle::drawLines(
        p, QRect(box.left(), box.top(), pillRect(Range::day).left() - 8 - box.left(), headerHeight + 4), title(),
        CaptureStyle::font(15, QFont::Bold), 1);
    for (Range r : {Range::day, Range::week, Range::month}) {
        const QRect pill = pillRect(r);
        const bool current = r == m_range;
        if (current) {
            p.setPen(Qt::NoPen);
            p.setBrush(rgba(AppColors::indigo500, 0.18));
            p.drawRoundedRect(pill, 6, 6);
        }
        p.setFont(CaptureStyle::font(11, QFont::Bold));
        p.setPen(current ? rgba(AppColors::indigo500)
                         : (m_dark ? AppColors::withAlpha(AppColors::white, 153) : rgba(AppColors::gray500)));
        p.drawText(pill, Qt::AlignCenter, AppTr::t(QString::fromLatin1(pillKey(r))));
    }

    // Ring with the count, then the figures.
    const Figures f = figures();
    const QRectF ring(box.left(), box.top() + headerHeight + 10, ringSide, ringSide);
    // Progress 1.0 draws a full indigo arc over the whole track, so the ring is always closed; the
    // count sits inside it.
    RingPainter{1.0, m_dark ? AppColors::withAlpha(AppColors::white, 31) : AppColors::withAlpha(AppColors::black, 15)}
        .paint(p, ring);
    p.setFont(CaptureStyle::font(20, QFont::Bold));
    p.setPen(m_dark ? QColor::fromRgba(AppColors::white) : rgba(AppColors::gray800));
    p.drawText(ring, Qt::AlignCenter, QString::number(f.count));

    const int x = int(ring.right()) + 14;
    const int w = box.right() + 1 - x;
    // The figures column starts 14 px right of the ring, 2 px above the ring's top.
    int y = int(ring.top()) - 2;
    const QFont secondary = CaptureStyle::font(13);
    const QFont link = CaptureStyle::font(13, QFont::DemiBold);
    const QString minutes
        = AppTr::t(QStringLiteral("statsMinutes")) + QStringLiteral(": ") + bidiIsolate(QString::number(f.minutes));
    const QString viewAll = AppTr::t(QStringLiteral("statsViewAll"));
    // What the minutes and the link need under the first figure, so that neither is pushed out of the card.
    const int below = 4 + CaptureStyle::lineHeight(minutes, secondary) + 6 + CaptureStyle::lineHeight(viewAll, link);
    p.setPen(secondaryColor());
    const QString first = f.count > 0
        ? AppTr::t(QStringLiteral("statsRecordings")) + QStringLiteral(": ") + bidiIsolate(QString::number(f.count))
        : AppTr::t(QStringLiteral("statsEmpty"));
    y += CaptureStyle::drawLines(p, QRect(x, y, w, box.bottom() + 1 - y - below), first, secondary,
                                 f.count > 0 ? 1 : std::numeric_limits<int>::max());
    y += 4;
    // The minutes line is capped at one line and may use the height down to the box bottom.
    y += CaptureStyle::drawLines(p, QRect(x, y, w, box.bottom() + 1 - y), minutes, secondary, 1);
    // The link goes 6 px under the minutes, as counted in `below`.
    CaptureStyle::drawLink(p, QPoint(x, y + 6), w, viewAll, link, rgba(AppColors::indigo500), devicePixelRatioF());
}

} // namespace norvel
