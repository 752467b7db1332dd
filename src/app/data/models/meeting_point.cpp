/*
 * Reads and writes one meeting point as a JSON object with string "type" and "text", and gives it
 * a debug text.
 */
#include "data/models/meeting_point.h"

#include "data/models/note_json.h"

#include <QHashFunctions>

namespace norvel {

MeetingPoint MeetingPoint::fromJson(const JsonValue &obj)
{
    MeetingPoint p;
    p.type = noteJson::requiredString(obj, u"type");
    p.text = noteJson::requiredString(obj, u"text");
    return p;
}

void MeetingPoint::writeJson(JsonWriter &w) const
{
    w.beginObject();
    w.key("type");
    w.string(type);
    w.key("text");
    w.string(text);
    w.endObject();
}

QString MeetingPoint::toString() const
{
    return QStringLiteral("MeetingPoint(type: %1, text: %2)").arg(type, text);
}

size_t qHash(const MeetingPoint &p, size_t seed)
{
    // Hashes the same two fields that operator== compares, so equal points hash alike.
    return qHashMulti(seed, p.type, p.text);
}

} // namespace norvel
