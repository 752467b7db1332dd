#pragma once

#include "core/utils/date_time.h"
#include "core/utils/json_value.h"
#include "data/models/meeting_point.h"
#include "data/models/ordered_map.h"

#include <QStringList>

#include <optional>
#include <stdexcept>

namespace norvel {

// A JSON value that does not fit the note record.
class NoteFormatException : public std::runtime_error
{
public:
    explicit NoteFormatException(const QString &message) : std::runtime_error(message.toStdString()) { }
};

// Reading rules shared by the note record's parts. A missing key reads as null.
namespace noteJson {

QString requiredString(const JsonValue &obj, QStringView key);
std::optional<QString> optionalString(const JsonValue &v, QStringView key);
bool flag(const JsonValue &v, QStringView key);
// Any finite number; none for null and for a number with no finite value.
std::optional<double> real(const JsonValue &v, QStringView key);
// A finite number truncated toward zero (held within +-1e9); null gives none.
std::optional<int> integer(const JsonValue &v, QStringView key);
QStringList stringList(const JsonValue &v, QStringView key);
QList<MeetingPoint> points(const JsonValue &v, QStringView key);
// A numeric zone offset reads as UTC, or stays with the reading when keepOffset is set.
std::optional<DateTime> date(const JsonValue &v, QStringView key, bool keepOffset = false);

void writeOptionalString(JsonWriter &w, const std::optional<QString> &s);
void writeStringList(JsonWriter &w, const QStringList &list);
void writePoints(JsonWriter &w, const QList<MeetingPoint> &points);

} // namespace noteJson
} // namespace norvel
