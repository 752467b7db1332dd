#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace norvel {

// A calendar date-time to the microsecond, either local wall-clock time or UTC.
// Local values keep their wall-clock fields exactly, so what was read is written back unchanged
// (QDateTime drops microseconds and cannot read the compact "20250309" forms).
class DateTime
{
public:
    DateTime() = default; // 1970-01-01T00:00:00.000 local

    static DateTime nowLocal();
    static DateTime nowUtc();
    static DateTime fromEpochUs(qint64 us, bool utc);
    // Wall-clock fields; microseconds 0..999999. Fields are not range-checked here.
    static DateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0);
    static DateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0);

    // ISO-8601 as stored in notes: date (with or without hyphens), optional time after "T" or a space,
    // optional fraction (kept to the microsecond), optional zone ("Z", ±hh, ±hhmm, ±hh:mm -> UTC).
    static std::optional<DateTime> parse(QStringView text);

    // 2025-03-09T14:05:09.123 (or .123456 when microseconds are set), "Z" appended for UTC. A reading
    // outside the years 0000-9999 is written as the nearest one inside them.
    // A zone offset must stay below 24 hours, and the instant it gives within those years.
    QString toIsoString() const;
    // The same wall-clock reading with the zone's offset at that instant (2025-03-09T14:05:09.123+01:00);
    // UTC values end in "Z". Another zone reads the same instant from it.
    QString toIsoStringWithOffset() const;

    bool isUtc() const { return m_utc; }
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

    // Same instant and both local or both UTC.
    bool operator==(const DateTime &o) const;
    bool operator!=(const DateTime &o) const { return !(*this == o); }
    // Orders by instant.
    static int compare(const DateTime &a, const DateTime &b);
    bool operator<(const DateTime &o) const { return compare(*this, o) < 0; }
    size_t hashValue() const;

private:
    // Local: wall-clock microseconds counted as if the wall clock were UTC. UTC: epoch microseconds.
    qint64 m_us = 0;
    bool m_utc = false;
};

// Microseconds since the epoch of a proleptic Gregorian wall-clock reading (no zone applied).
qint64 civilToUs(int year, int month, int day, int hour, int minute, int second, int micro);

} // namespace norvel

Q_DECLARE_METATYPE(norvel::DateTime)
