/*
 * Turns an elapsed time into an English phrase. span converts the milliseconds into seconds,
 * minutes, hours and days, picks a bucket by thresholds, and for the counting buckets rounds to a
 * whole number through count. relativeTimePhrase then appends " ago".
 */
#include "core/utils/relative_time.h"

#include <cmath>

namespace norvel {

namespace {

QString count(double value, const char *unit)
{
    // std::round takes halves away from zero.
    return QString::number(qint64(std::round(value))) + QLatin1String(unit);
}

QString span(qint64 elapsedMs)
{
    // A negative elapsed time, meaning a future moment, is below 45 seconds and reads "a moment".
    const double s = double(elapsedMs) / 1000.0;
    const double m = s / 60.0;
    const double h = m / 60.0;
    const double d = h / 24.0;
    if (s < 45)
        return QStringLiteral("a moment");
    if (s < 90)
        return QStringLiteral("a minute");
    // For example 44.5 minutes rounds to "45 minutes", and 30 minutes gives "30 minutes".
    if (m < 45)
        return count(m, " minutes");
    if (m < 90)
        return QStringLiteral("about an hour");
    if (h < 24)
        return count(h, " hours");
    if (h < 48)
        return QStringLiteral("a day");
    if (d < 30)
        return count(d, " days");
    if (d < 60)
        return QStringLiteral("about a month");
    // Months are 30-day blocks: 100 days gives round(3.33), "3 months", and 359 days gives
    // round(11.97), "12 months".
    if (d < 365)
        return count(d / 30.0, " months");
    if (d < 730)
        return QStringLiteral("about a year");
    // 730 days gives round(2.0), "2 years".
    return count(d / 365.0, " years");
}

} // namespace

QString relativeTimePhrase(qint64 elapsedMs)
{
    return span(elapsedMs) + QStringLiteral(" ago");
}

QString relativeTimeSince(const DateTime &then, qint64 nowUs)
{
    // Both times become milliseconds before subtracting, each truncated toward zero by integer
    // division.
    return relativeTimePhrase(nowUs / 1000 - then.toEpochUs() / 1000);
}

} // namespace norvel
