#pragma once

#include "core/utils/json_value.h"
#include "core/utils/json_writer.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

namespace norvel {

// One key point of a note. Known types: "decision", "action", "followup", "discussion".
struct MeetingPoint
{
    QString type = {};
    QString text = {};

    // Throws NoteFormatException when "type" or "text" is not a string.
    static MeetingPoint fromJson(const JsonValue &obj);
    static MeetingPoint fromJson(const QJsonObject &obj) { return fromJson(JsonValue::fromQJson(QJsonValue(obj))); }
    void writeJson(JsonWriter &w) const;
    QString toString() const;

    bool operator==(const MeetingPoint &o) const { return type == o.type && text == o.text; }
    bool operator!=(const MeetingPoint &o) const { return !(*this == o); }
};

size_t qHash(const MeetingPoint &p, size_t seed = 0);

} // namespace norvel

Q_DECLARE_METATYPE(norvel::MeetingPoint)
