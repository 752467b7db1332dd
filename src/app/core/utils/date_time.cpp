/*
 * Implements DateTime on one stored number, m_us: a wall-clock reading in microseconds counted as
 * if it were UTC, plus flags telling whether that reading is UTC, local time, or local to a fixed
 * offset in m_offsetMin. Readings and day counts convert through daysFromCivil and civilFromUs;
 * the local zone is read through localtime_r, and epochFromLocalCivil inverts that look-up,
 * settling repeated and skipped hours. parse() reads ISO 8601 dates with or without separators,
 * and toIsoString() and toIsoStringWithOffset() write them back for years 0000 to 9999. Clock
 * supplies "now", so tests can fix it.
 */
#include "core/utils/date_time.h"

#include "core/utils/clock.h"

#include <ctime>
#include <functional>

namespace norvel {

namespace {

constexpr qint64 kUsPerSec = 1000000;
constexpr qint64 kUsPerDay = 86400 * kUsPerSec;

// Rounds toward minus infinity, unlike /: floorDiv(-1, 86400000000) is -1, so an instant just
// before the epoch falls on the day before it, not on day 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March so the leap day ends the year, and January and February belong
    // to the previous one. Trace for 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe = 134685 +
    // 92 - 3 + 306 = 135080, and 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    // An era is a 400-year cycle of 146097 days; subtracting 399 makes the division floor for
    // negative years.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

// The readings that have a written form: years 0000 to 9999.
constexpr qint64 kMinUs = daysFromCivil(0, 1, 1) * kUsPerDay;
// The last microsecond of year 9999.
constexpr qint64 kMaxUs = daysFromCivil(10000, 1, 1) * kUsPerDay - 1;

struct Civil
{
    qint64 year;
    int month, day, hour, minute, second, micro;
};

Civil civilFromUs(qint64 us)
{
    // The day is floored so rest stays in [0, one day) for readings before 1970.
    const qint64 days = floorDiv(us, kUsPerDay);
    qint64 rest = us - days * kUsPerDay;
    // Adding 719468 moves day 0 to 0000-03-01, undoing the shift in daysFromCivil.
    qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so mp 10 and 11 are January and February of the next year,
    // hence the +1 on the year for m <= 2.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    Civil c;
    c.year = y + (m <= 2);
    c.month = int(m);
    c.day = int(d);
    c.hour = int(rest / (3600 * kUsPerSec));
    rest %= 3600 * kUsPerSec;
    c.minute = int(rest / (60 * kUsPerSec));
    rest %= 60 * kUsPerSec;
    c.second = int(rest / kUsPerSec);
    c.micro = int(rest % kUsPerSec);
    return c;
}

// Wall-clock microseconds of the local zone at an instant.
qint64 localCivilFromEpoch(qint64 epochUs)
{
    // Seconds are floored so the microsecond part stays non-negative before 1970.
    const qint64 secs = floorDiv(epochUs, kUsPerSec);
    const qint64 micro = epochUs - secs * kUsPerSec;
    const time_t t = static_cast<time_t>(secs);
    struct tm tmv = {};
    // When localtime_r fails the instant is returned unchanged, which reads the zone as UTC.
    if (!localtime_r(&t, &tmv))
        return epochUs;
    return civilToUs(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec, int(micro));
}

// The instant of a local wall-clock reading. A reading the clocks pass twice (the hour they go back) is
// the first pass; one they skip (the hour they go forward) is read with the offset from before the skip,
// as a clock not yet moved shows it. Decided here: mktime leaves both cases to the C library.
qint64 epochFromLocalCivil(qint64 civilUs)
{
    // Zone offsets stay below a day, so the offsets a day either side are those before and after any
    // change the reading falls near.
    const qint64 before = civilUs - (localCivilFromEpoch(civilUs - kUsPerDay) - (civilUs - kUsPerDay));
    const qint64 after = civilUs - (localCivilFromEpoch(civilUs + kUsPerDay) - (civilUs + kUsPerDay));
    const bool beforeReads = localCivilFromEpoch(before) == civilUs;
    const bool afterReads = localCivilFromEpoch(after) == civilUs;
    // In a repeated hour both candidates read back: with clocks going from +2h to +1h, 02:30 is
    // 00:30 or 01:30 UTC and the earlier wins. In a skipped hour neither reads back and the
    // candidate with the earlier offset is used; away from any change both candidates are equal.
    if (beforeReads && afterReads)
        return qMin(before, after);
    return afterReads ? after : before;
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Reads exactly n digits at pos.
bool digits(QStringView s, qsizetype &pos, int n, int &out)
{
    // Fails without moving pos; on success pos moves past the n digits.
    if (pos + n > s.size())
        return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = s[pos + i];
        if (!isDigit(c))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    pos += n;
    out = v;
    return true;
}

// m must be 1..12; parse checks the month before calling.
int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2) {
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return leap ? 29 : 28;
    }
    return days[m - 1];
}

void put(QChar *&p, int value, int width)
{
    // Writes value right-aligned in exactly width digits, zero-filled: put(p, 7, 2) gives "07",
    // and higher digits beyond width are dropped.
    for (int i = width - 1; i >= 0; --i) {
        p[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    p += width;
}

// "+hh:mm" or "-hh:mm"; the offset is below a day.
void appendOffset(QString &out, qint64 offsetMin)
{
    // -330 gives "-05:30".
    const qint64 a = offsetMin < 0 ? -offsetMin : offsetMin;
    QChar buf[6];
    QChar *p = buf;
    *p++ = offsetMin < 0 ? u'-' : u'+';
    put(p, int(a / 60), 2);
    *p++ = u':';
    put(p, int(a % 60), 2);
    out.append(buf, 6);
}

} // namespace

qint64 civilToUs(int year, int month, int day, int hour, int minute, int second, int micro)
{
    // The reading is counted as if it were UTC; no zone is consulted, which is why local readings
    // share this scale.
    return daysFromCivil(year, unsigned(month), unsigned(day)) * kUsPerDay
        + (qint64(hour) * 3600 + qint64(minute) * 60 + second) * kUsPerSec + micro;
}

DateTime DateTime::nowLocal()
{
    return fromEpochUs(Clock::nowUs(), false);
}

DateTime DateTime::nowUtc()
{
    return fromEpochUs(Clock::nowUs(), true);
}

DateTime DateTime::nowWithOffset()
{
    return fromEpochUsWithOffset(Clock::nowUs());
}

DateTime DateTime::fromEpochUsWithOffset(qint64 epochUs)
{
    // Whole minutes: zone offsets are, and a reading outside the zone database counts as UTC.
    const qint64 offsetMin = floorDiv(localCivilFromEpoch(epochUs) - epochUs, 60 * kUsPerSec);
    // Offsets of a day or more cannot be written as "+hh:mm", so such instants fall back to UTC.
    if (offsetMin <= -24 * 60 || offsetMin >= 24 * 60)
        return fromEpochUs(epochUs, true);
    DateTime d;
    d.m_hasOffset = true;
    d.m_offsetMin = qint32(offsetMin);
    // m_us holds the reading at the offset: epoch 0 with offset +60 stores one hour.
    d.m_us = epochUs + offsetMin * 60 * kUsPerSec;
    return d;
}

DateTime DateTime::fromEpochUs(qint64 us, bool utc)
{
    DateTime d;
    d.m_utc = utc;
    d.m_us = utc ? us : localCivilFromEpoch(us);
    return d;
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int micro)
{
    DateTime d;
    // No zone look-up happens here: the reading is stored as given and toEpochUs resolves it when
    // needed.
    d.m_us = civilToUs(year, month, day, hour, minute, second, micro);
    return d;
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int micro)
{
    DateTime d = local(year, month, day, hour, minute, second, micro);
    d.m_utc = true;
    return d;
}

std::optional<DateTime> DateTime::parse(QStringView text)
{
    return parse(text, false);
}

std::optional<DateTime> DateTime::parseKeepingOffset(QStringView text)
{
    return parse(text, true);
}

std::optional<DateTime> DateTime::parse(QStringView s, bool keepOffset)
{
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micro = 0;
    if (!digits(s, pos, 4, year))
        return std::nullopt;
    // The character after the year decides the form: YYYY-MM-DD needs both hyphens and YYYYMMDD
    // none, so a mix fails.
    const bool dateHyphens = pos < s.size() && s[pos] == u'-';
    if (dateHyphens)
        ++pos;
    if (!digits(s, pos, 2, month))
        return std::nullopt;
    if (dateHyphens) {
        if (pos >= s.size() || s[pos] != u'-')
            return std::nullopt;
        ++pos;
    }
    if (!digits(s, pos, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;

    bool utc = false;
    bool numericOffset = false;
    qint64 offsetUs = 0;
    if (pos < s.size()) {
        if (s[pos] != u'T' && s[pos] != u' ')
            return std::nullopt;
        ++pos;
        if (!digits(s, pos, 2, hour))
            return std::nullopt;
        // Takes an optional colon and exactly two digits; without the digits pos stays before the
        // colon, so "T12" alone means 12:00:00.
        auto colonThenTwo = [&](int &out) {
            qsizetype p = pos;
            if (p < s.size() && s[p] == u':')
                ++p;
            if (p + 2 <= s.size() && isDigit(s[p]) && isDigit(s[p + 1])) {
                pos = p;
                return digits(s, pos, 2, out);
            }
            return false;
        };
        if (colonThenTwo(minute)) {
            if (colonThenTwo(second)) {
                if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
                    ++pos;
                    // Fraction digits past six are read and dropped, and fewer are scaled up: ".5"
                    // gives 500000 microseconds.
                    int n = 0;
                    while (pos < s.size() && isDigit(s[pos])) {
                        if (n < 6)
                            micro = micro * 10 + (s[pos].unicode() - '0');
                        ++n;
                        ++pos;
                    }
                    if (n == 0)
                        return std::nullopt;
                    for (int i = n; i < 6; ++i)
                        micro *= 10;
                }
            }
        }
        // Omitted minutes and seconds count as 0 here, and a second of 60 is refused.
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        if (pos < s.size()) {
            const QChar z = s[pos];
            if (z == u'Z' || z == u'z') {
                ++pos;
                utc = true;
            } else if (z == u'+' || z == u'-') {
                ++pos;
                int oh = 0, om = 0;
                if (!digits(s, pos, 2, oh))
                    return std::nullopt;
                // "+05", "+0530" and "+05:30" are all read; once anything follows the hours, two
                // minute digits must come.
                if (pos < s.size()) {
                    if (s[pos] == u':')
                        ++pos;
                    if (!digits(s, pos, 2, om))
                        return std::nullopt;
                }
                // ISO 8601 offsets stay below a day.
                if (oh > 23 || om > 59)
                    return std::nullopt;
                offsetUs = (qint64(oh) * 3600 + qint64(om) * 60) * kUsPerSec;
                if (z == u'-')
                    offsetUs = -offsetUs;
                numericOffset = true;
                // A numeric offset also marks the value UTC, because offsetUs is subtracted below
                // to give the UTC reading.
                utc = true;
            } else {
                return std::nullopt;
            }
        }
        if (pos != s.size())
            return std::nullopt;
    }
    DateTime d;
    d.m_utc = utc;
    // 10:00+02:00 gives offsetUs of two hours and stores the reading 08:00 UTC.
    d.m_us = civilToUs(year, month, day, hour, minute, second, micro) - offsetUs;
    // An offset can carry the instant out of the four-digit years, where no written form reads back.
    if (offsetUs != 0 && (d.m_us < kMinUs || d.m_us > kMaxUs))
        return std::nullopt;
    // A kept offset shifts the reading back to the written 10:00, and toEpochUs later subtracts
    // m_offsetMin; a "Z" stays UTC even here.
    if (keepOffset && numericOffset) {
        d.m_utc = false;
        d.m_hasOffset = true;
        d.m_offsetMin = qint32(offsetUs / (60 * kUsPerSec));
        d.m_us += offsetUs;
    }
    return d;
}

QString DateTime::toIsoString() const
{
    // Only years 0000-9999 have a written form: a reading beyond them is written as the nearest one
    // whole, never with its year alone clamped.
    const Civil c = civilFromUs(qBound(kMinUs, m_us, kMaxUs));
    const int ms = c.micro / 1000;
    const int us = c.micro % 1000;
    // 23 characters for "YYYY-MM-DDTHH:MM:SS.mmm", 3 more when the sub-millisecond digits are not
    // zero, 1 for Z; the offset is appended afterwards, hence the reserve.
    QString out(23 + (us ? 3 : 0) + (m_utc ? 1 : 0), Qt::Uninitialized);
    out.reserve(out.size() + (m_hasOffset ? 6 : 0));
    QChar *p = out.data();
    put(p, int(c.year), 4);
    *p++ = u'-';
    put(p, c.month, 2);
    *p++ = u'-';
    put(p, c.day, 2);
    *p++ = u'T';
    put(p, c.hour, 2);
    *p++ = u':';
    put(p, c.minute, 2);
    *p++ = u':';
    put(p, c.second, 2);
    *p++ = u'.';
    put(p, ms, 3);
    // 123456 microseconds writes ".123456"; 123000 writes only ".123".
    if (us)
        put(p, us, 3);
    if (m_utc)
        *p++ = u'Z';
    if (m_hasOffset)
        appendOffset(out, m_offsetMin);
    return out;
}

QString DateTime::toIsoStringWithOffset() const
{
    if (m_utc || m_hasOffset)
        return toIsoString();
    // Whole minutes: zone offsets are, and a reading outside the zone database counts as UTC.
    const qint64 offsetMin = floorDiv(m_us - toEpochUs(), 60 * kUsPerSec);
    const qint64 a = offsetMin < 0 ? -offsetMin : offsetMin;
    if (a >= 24 * 60)
        return toUtc().toIsoString();
    QString out = toIsoString();
    out.reserve(out.size() + 6);
    appendOffset(out, offsetMin);
    return out;
}

qint64 DateTime::toEpochUs() const
{
    // The stored reading is local to the offset, so subtracting the offset gives the UTC instant.
    if (m_hasOffset)
        return m_us - qint64(m_offsetMin) * 60 * kUsPerSec;
    return m_utc ? m_us : epochFromLocalCivil(m_us);
}

DateTime DateTime::toLocal() const
{
    // A local value is returned unchanged; the others pass through their instant.
    return m_utc || m_hasOffset ? fromEpochUs(toEpochUs(), false) : *this;
}

DateTime DateTime::toUtc() const
{
    return m_utc ? *this : fromEpochUs(toEpochUs(), true);
}

int DateTime::year() const
{
    return int(civilFromUs(m_us).year);
}
int DateTime::month() const
{
    return civilFromUs(m_us).month;
}
int DateTime::day() const
{
    return civilFromUs(m_us).day;
}
int DateTime::hour() const
{
    return civilFromUs(m_us).hour;
}
int DateTime::minute() const
{
    return civilFromUs(m_us).minute;
}
int DateTime::second() const
{
    return civilFromUs(m_us).second;
}
int DateTime::microsecond() const
{
    return civilFromUs(m_us).micro;
}

DateTime DateTime::withOffset(int offsetMin) const
{
    // m_us is kept, so the clock reading stays the same and the instant it means changes to that
    // reading at the new offset.
    DateTime d = *this;
    d.m_utc = false;
    d.m_hasOffset = true;
    d.m_offsetMin = qint32(offsetMin);
    return d;
}

DateTime DateTime::addUs(qint64 us) const
{
    // For UTC or offset values, moving the reading moves the instant by the same amount. A local
    // value goes through the instant so the result follows zone changes: one hour added at 01:30
    // across a skip at 02:00 reads 03:30.
    if (m_utc || m_hasOffset) {
        DateTime d = *this;
        d.m_us += us;
        return d;
    }
    return fromEpochUs(toEpochUs() + us, false);
}

bool DateTime::operator==(const DateTime &o) const
{
    // Compares representation, not instant: the same instant held as UTC and as local is unequal
    // here, while compare() orders by instant.
    return m_utc == o.m_utc && m_hasOffset == o.m_hasOffset && m_offsetMin == o.m_offsetMin && m_us == o.m_us;
}

int DateTime::compare(const DateTime &a, const DateTime &b)
{
    // Both local or both UTC: the stored readings order like the instants, without a zone look-up.
    const bool sameKind = a.m_utc == b.m_utc && !a.m_hasOffset && !b.m_hasOffset;
    const qint64 x = sameKind ? a.m_us : a.toEpochUs();
    const qint64 y = sameKind ? b.m_us : b.toEpochUs();
    return x < y ? -1 : (x > y ? 1 : 0);
}

size_t DateTime::hashValue() const
{
    // Mixes the same fields operator== compares, so equal values hash alike.
    return std::hash<qint64>()(m_us) ^ (m_utc ? 0x9e3779b97f4a7c15ull : 0)
        ^ (m_hasOffset ? std::hash<qint64>()(qint64(m_offsetMin) + 0x51ed27) : 0);
}

} // namespace norvel
