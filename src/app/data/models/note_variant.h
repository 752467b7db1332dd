#pragma once

#include "core/utils/json_value.h"
#include "core/utils/json_writer.h"
#include "data/models/meeting_point.h"

#include <QJsonObject>
#include <QMetaType>
#include <QStringList>

#include <optional>

namespace norvel {

// One language version of a note. When structuredTranslated is false only the transcript is in the
// version's language; the other fields are copies of the note's own.
struct NoteVariant
{
    QString transcript = {};
    std::optional<QString> title = {};
    std::optional<QString> summary = {};
    QList<MeetingPoint> points = {};
    QStringList participants = {};
    QStringList tags = {};
    QString category = QStringLiteral("other");
    bool structuredTranslated = false;

    // Throws NoteFormatException when the object does not fit.
    static NoteVariant fromJson(const JsonValue &obj);
    static NoteVariant fromJson(const QJsonObject &obj) { return fromJson(JsonValue::fromQJson(QJsonValue(obj))); }
    void writeJson(JsonWriter &w) const;
    QString toString() const;

    bool operator==(const NoteVariant &o) const;
    bool operator!=(const NoteVariant &o) const { return !(*this == o); }
};

size_t qHash(const NoteVariant &v, size_t seed = 0);

} // namespace norvel

Q_DECLARE_METATYPE(norvel::NoteVariant)
