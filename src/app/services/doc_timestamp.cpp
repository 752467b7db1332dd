/*
 * Converts the document store's timestamps between a seconds-and-nanoseconds pair, microseconds
 * since the epoch and RFC 3339 text. Calendar arithmetic goes through QDate's Julian day numbers,
 * offset by the epoch's own Julian day, so no time-zone database is involved.
 */
#include "services/doc_timestamp.h"

#include <QDate>
#include <QRegularExpression>

namespace norvel {

namespace {
constexpr qint64 kUnixEpochJulianDay = 2440588;

// Rounds toward minus infinity, unlike /: floorDiv(-1, 1000000) is -1, where -1 / 1000000 is 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
} // namespace

// Keeps nanos non-negative: -1 µs gives seconds -1 and nanos 999,999,000.
DocTimestamp DocTimestamp::fromEpochUs(qint64 epochUs)
{
    const qint64 s = floorDiv(epochUs, 1000000);
    return DocTimestamp{s, int((epochUs - s * 1000000) * 1000)};
}

qint64 DocTimestamp::toEpochUs() const
{
    // Sub-microsecond nanos are truncated: 1,999 ns adds 1 µs.
    return seconds * 1000000 + nanos / 1000;
}

std::optional<DocTimestamp> DocTimestamp::parse(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?(?:([Zz])|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int h = m.captured(4).toInt(), min = m.captured(5).toInt(), sec = m.captured(6).toInt();
    // A second of 60 passes so that a leap second parses; it counts as one more second and rolls
    // into the next minute.
    if (!date.isValid() || h > 23 || min > 59 || sec > 60)
        return std::nullopt;
    qint64 seconds = (date.toJulianDay() - kUnixEpochJulianDay) * 86400 + h * 3600 + min * 60 + sec;
    if (!m.captured(9).isEmpty()) {
        const int offsetHours = m.captured(10).toInt(), offsetMinutes = m.captured(11).toInt();
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        const qint64 offset = offsetHours * 3600 + offsetMinutes * 60;
        // A positive offset lies east of UTC and is subtracted: 10:30:00+02:00 becomes 08:30:00
        // UTC.
        seconds += m.captured(9) == QLatin1String("+") ? -offset : offset;
    }
    // The service's range, which is also what toString can write: a leap second or an offset that carries
    // the instant past it would come back as another text.
    static const qint64 first = (QDate(1, 1, 1).toJulianDay() - kUnixEpochJulianDay) * 86400;
    static const qint64 last = (QDate(9999, 12, 31).toJulianDay() - kUnixEpochJulianDay) * 86400 + 86399;
    if (seconds < first || seconds > last)
        return std::nullopt;
    int nanos = 0;
    if (!m.captured(7).isEmpty())
        nanos = m.captured(7).leftJustified(9, QLatin1Char('0')).toInt();
    return DocTimestamp{seconds, nanos};
}

QString DocTimestamp::toString() const
{
    // floorDiv keeps negative seconds on the right day: -1 gives day -1 and rest 86399, which is
    // 23:59:59.
    const qint64 days = floorDiv(seconds, 86400);
    const qint64 rest = seconds - days * 86400;
    const QDate date = QDate::fromJulianDay(days + kUnixEpochJulianDay);
    QString out = QStringLiteral("%1-%2-%3T%4:%5:%6")
                      .arg(date.year(), 4, 10, QLatin1Char('0'))
                      .arg(date.month(), 2, 10, QLatin1Char('0'))
                      .arg(date.day(), 2, 10, QLatin1Char('0'))
                      .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                      .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(rest % 60, 2, 10, QLatin1Char('0'));
    if (nanos != 0) {
        QString frac = QStringLiteral("%1").arg(nanos, 9, 10, QLatin1Char('0'));
        // Only whole groups of three zeros are trimmed: 500,000,000 ns writes ".500", while 1,500
        // ns keeps all nine digits as ".000001500".
        while (frac.size() > 3 && frac.endsWith(QLatin1String("000")))
            frac.chop(3);
        out += QLatin1Char('.') + frac;
    }
    return out + QLatin1Char('Z');
}

} // namespace norvel
