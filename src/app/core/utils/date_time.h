#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace norvel {

// A calendar date-time to the microsecond: local wall-clock time, UTC, or a wall-clock reading with the
// UTC offset it was taken under. Local values keep their wall-clock fields exactly, so what was read is
// written back unchanged (QDateTime drops microseconds and cannot read the compact "20250309" forms).
class DateTime
{
public:
    DateTime() = default; // 1970-01-01T00:00:00.000 local

    static DateTime nowLocal();
    static DateTime nowUtc();
    // This zone's wall clock now, with its offset: one instant in every zone, and the clock the user saw.
    static DateTime nowWithOffset();
    static DateTime fromEpochUs(qint64 us, bool utc);
    // This zone's wall clock at that instant, with its offset then (the second pass of a repeated hour too).
    static DateTime fromEpochUsWithOffset(qint64 us);
    // Wall-clock fields; microseconds 0..999999. Fields are not range-checked here.
    static DateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0);
    static DateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0);

    // ISO-8601 as stored in notes: date (with or without hyphens), optional time after "T" or a space,
    // optional fraction (kept to the microsecond), optional zone ("Z", ±hh, ±hhmm, ±hh:mm -> UTC).
    static std::optional<DateTime> parse(QStringView text);
    // As parse, but a numeric offset stays with the reading and is written back ("Z" still gives UTC).
    static std::optional<DateTime> parseKeepingOffset(QStringView text);

    // 2025-03-09T14:05:09.123 (or .123456 when microseconds are set), "Z" appended for UTC, the offset
    // (-05:00) for a reading that has one. A reading outside the years 0000-9999 is written as the
    // nearest one inside them.
    // A zone offset must stay below 24 hours, and the instant it gives within those years.
    QString toIsoString() const;
    // The same wall-clock reading with the zone's offset at that instant (2025-03-09T14:05:09.123+01:00);
    // UTC values end in "Z", a reading with its own offset keeps it. Another zone reads the same instant.
    QString toIsoStringWithOffset() const;

    bool isUtc() const { return m_utc; }
    bool hasOffset() const { return m_hasOffset; }
    qint64 toEpochUs() const; // the instant
    DateTime toLocal() const;
    DateTime toUtc() const;

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int microsecond() const;

    DateTime addUs(qint64 us) const;
    // The same wall-clock reading, taken under this offset (minutes east of UTC, below a day).
    DateTime withOffset(int offsetMin) const;

    // Same instant and both local, both UTC, or both with the same offset.
    bool operator==(const DateTime &o) const;
    bool operator!=(const DateTime &o) const { return !(*this == o); }
    // Orders by instant.
    static int compare(const DateTime &a, const DateTime &b);
    bool operator<(const DateTime &o) const { return compare(*this, o) < 0; }
    size_t hashValue() const;

private:
    static std::optional<DateTime> parse(QStringView text, bool keepOffset);

    // Local and with an offset: wall-clock microseconds counted as if the wall clock were UTC. UTC: epoch
    // microseconds.
    qint64 m_us = 0;
    bool m_utc = false;
    bool m_hasOffset = false;
    qint32 m_offsetMin = 0; // east of UTC, with m_hasOffset
};

// Microseconds since the epoch of a proleptic Gregorian wall-clock reading (no zone applied).
qint64 civilToUs(int year, int month, int day, int hour, int minute, int second, int micro);

} // namespace norvel

Q_DECLARE_METATYPE(norvel::DateTime)
