#include "core/utils/formatters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace norvel {

namespace {

// value / unit to one decimal, the tie going up, without floating point.
QString tenths(qint64 value, qint64 unit)
{
    const qint64 whole = value / unit;
    const qint64 rest = value % unit;
    const qint64 t = whole * 10 + (rest * 10 + unit / 2) / unit;
    return QString::number(t / 10) + u'.' + QString::number(t % 10);
}

} // namespace

qint64 wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    // The largest double below 2^63, so the conversion is always defined.
    constexpr double kMax = 9223372036854774784.0;
    return qint64(std::clamp(std::round(seconds), -kMax, kMax));
}

QString formatBufferDuration(qint64 s)
{
    if (s < 60)
        return QString::number(s) + u's';
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral("m ") + QString::number(s % 60) + u's';
    return QString::number(s / 3600) + QStringLiteral("h ") + QString::number((s % 3600) / 60) + u'm';
}

QString formatAudioTime(double x)
{
    if (!std::isfinite(x))
        return QStringLiteral("0:00");
    constexpr double kMax = double(std::numeric_limits<qint64>::max() / 2);
    const qint64 minutes = qint64(std::clamp(std::trunc(x / 60), -kMax, kMax));
    // The remainder is taken the Euclidean way, so it is never negative.
    double rem = std::fmod(x, 60.0);
    if (rem < 0)
        rem += 60.0;
    const int seconds = std::min(59, int(std::trunc(rem)));
    return QString::number(minutes) + u':' + QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

QString formatFileSize(qint64 n)
{
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    if (n < 1048576)
        return tenths(n, 1024) + QStringLiteral(" KB");
    return tenths(n, 1048576) + QStringLiteral(" MB");
}

QString textPrefix(const QString &text, qsizetype maxUnits)
{
    if (maxUnits <= 0)
        return {};
    if (text.size() <= maxUnits)
        return text;
    qsizetype n = maxUnits;
    if (text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
        --n;
    return text.left(n);
}

} // namespace norvel
