#pragma once

#include <QMetaType>
#include <QString>

#include <compare>
#include <optional>

namespace norvel {

// A point in time as the document store keeps it: whole seconds since 1970 UTC and nanoseconds.
struct DocTimestamp
{
    qint64 seconds = 0;
    int nanos = 0; // 0 .. 999,999,999

    static DocTimestamp fromEpochUs(qint64 epochUs);
    qint64 toEpochUs() const;
    // RFC 3339 with "Z" or an offset and 0 to 9 fractional digits; nullopt when malformed.
    static std::optional<DocTimestamp> parse(const QString &text);
    // UTC with "Z" and 0, 3, 6 or 9 fractional digits, the way the service writes them.
    QString toString() const;

    auto operator<=>(const DocTimestamp &) const = default;
};

} // namespace norvel

Q_DECLARE_METATYPE(norvel::DocTimestamp)
