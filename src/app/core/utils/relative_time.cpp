#include "core/utils/relative_time.h"

#include <cmath>

namespace norvel {

QString relativeTimeAgo(qint64 thenMs, qint64 nowMs)
{
    const double s = double((nowMs - thenMs) / 1000);
    const double m = s / 60, h = m / 60, d = h / 24;
    // Halves round away from zero, as std::round does.
    auto n = [](double v) { return QString::number(qint64(std::round(v))); };
    QString phrase;
    if (s < 45)
        phrase = QStringLiteral("a moment");
    else if (s < 90)
        phrase = QStringLiteral("a minute");
    else if (m < 45)
        phrase = n(m) + QStringLiteral(" minutes");
    else if (m < 90)
        phrase = QStringLiteral("about an hour");
    else if (h < 24)
        phrase = n(h) + QStringLiteral(" hours");
    else if (h < 48)
        phrase = QStringLiteral("a day");
    else if (d < 30)
        phrase = n(d) + QStringLiteral(" days");
    else if (d < 60)
        phrase = QStringLiteral("about a month");
    else if (d < 365)
        phrase = n(d / 30) + QStringLiteral(" months");
    else if (d < 730)
        phrase = QStringLiteral("about a year");
    else
        phrase = n(d / 365) + QStringLiteral(" years");
    return phrase + QStringLiteral(" ago");
}

} // namespace norvel
