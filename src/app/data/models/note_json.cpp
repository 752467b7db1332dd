/*
 * Checks single JSON values of a note record and converts them into typed fields. A value of the
 * wrong kind throws NoteFormatException, naming the key and giving a short reason. The optional
 * readers treat null and undefined alike as absent, and give none, false or an empty list. The
 * write helpers emit the matching shapes through a JsonWriter, so what is read here writes back in
 * the same form.
 */
#include "data/models/note_json.h"

#include <cmath>

namespace norvel::noteJson {

namespace {
// Builds the message from the quoted key followed by the reason, for example: "points" must hold
// only objects.
[[noreturn]] void fail(QStringView key, const char *what)
{
    throw NoteFormatException(QStringLiteral("\"%1\" %2").arg(key, QLatin1String(what)));
}
} // namespace

QString requiredString(const JsonValue &obj, QStringView key)
{
    // Unlike the other readers, this one takes the whole object and looks the key up itself; the
    // others get a value that is already looked up.
    const JsonValue &v = obj.value(key);
    if (!v.isString())
        fail(key, "must be a string");
    return v.toString();
}

std::optional<QString> optionalString(const JsonValue &v, QStringView key)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        fail(key, "must be a string or null");
    return v.toString();
}

bool flag(const JsonValue &v, QStringView key)
{
    if (v.isNull() || v.isUndefined())
        return false;
    if (!v.isBool())
        fail(key, "must be a boolean or null");
    return v.toBool();
}

std::optional<double> real(const JsonValue &v, QStringView key)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isDouble())
        fail(key, "must be a number or null");
    // A number beyond a double's range (or a cloud document's "Infinity" or "NaN") has no value to keep,
    // and would be written back as null: the field reads as none.
    if (!std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

std::optional<int> integer(const JsonValue &v, QStringView key)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isDouble())
        fail(key, "must be a number or null");
    const double d = v.toDouble();
    // Unlike real, which gives none, a non-finite number here is an error.
    if (!std::isfinite(d))
        fail(key, "must be a finite number");
    const double t = std::trunc(d);
    // Clamps after truncating, so 2.5e9 gives 1000000000 and -3.7 gives -3, and no out-of-range
    // double is ever converted to int.
    return t > 1e9 ? 1000000000 : (t < -1e9 ? -1000000000 : int(t));
}

QStringList stringList(const JsonValue &v, QStringView key)
{
    if (v.isNull() || v.isUndefined())
        return {};
    if (!v.isArray())
        fail(key, "must be an array or null");
    const auto &arr = v.items();
    QStringList out;
    out.reserve(qsizetype(arr.size()));
    for (const JsonValue &e : arr) {
        // One wrong element fails the whole list; nothing partial is returned.
        if (!e.isString())
            fail(key, "must hold only strings");
        out.append(e.toString());
    }
    return out;
}

QList<MeetingPoint> points(const JsonValue &v, QStringView key)
{
    if (v.isNull() || v.isUndefined())
        return {};
    if (!v.isArray())
        fail(key, "must be an array or null");
    const auto &arr = v.items();
    QList<MeetingPoint> out;
    out.reserve(qsizetype(arr.size()));
    for (const JsonValue &e : arr) {
        if (!e.isObject())
            fail(key, "must hold only objects");
        // An element's own missing or non-string fields throw from MeetingPoint::fromJson.
        out.append(MeetingPoint::fromJson(e));
    }
    return out;
}

std::optional<DateTime> date(const JsonValue &v, QStringView key, bool keepOffset)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        fail(key, "must be an ISO-8601 string or null");
    const QString &text = v.toString();
    auto d = keepOffset ? DateTime::parseKeepingOffset(text) : DateTime::parse(text);
    if (!d)
        throw NoteFormatException(QStringLiteral("\"%1\" is not a date: %2").arg(key, text));
    return d;
}

void writeOptionalString(JsonWriter &w, const std::optional<QString> &s)
{
    // An absent string is written as JSON null, which optionalString reads back as none.
    if (s)
        w.string(*s);
    else
        w.null();
}

void writeStringList(JsonWriter &w, const QStringList &list)
{
    w.beginArray();
    for (const QString &s : list)
        w.string(s);
    w.endArray();
}

void writePoints(JsonWriter &w, const QList<MeetingPoint> &points)
{
    w.beginArray();
    for (const MeetingPoint &p : points)
        p.writeJson(w);
    w.endArray();
}

} // namespace norvel::noteJson
