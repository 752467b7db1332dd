/*
 * Reads, writes, prints, compares and hashes one language version of a note. fromJson requires
 * only a string transcript. Every other key may be missing or null and falls back to none, an
 * empty list, "other" or false; a wrong kind throws NoteFormatException through the noteJson
 * readers. writeJson writes all eight keys, with absent strings as null, so its output reads back
 * into an equal variant.
 */
#include "data/models/note_variant.h"

#include "data/models/note_json.h"
#include "data/models/note_text.h"

#include <QHashFunctions>

namespace norvel {

NoteVariant NoteVariant::fromJson(const JsonValue &obj)
{
    NoteVariant v;
    v.transcript = noteJson::requiredString(obj, u"transcript");
    v.title = noteJson::optionalString(obj.value(u"title"), u"title");
    v.summary = noteJson::optionalString(obj.value(u"summary"), u"summary");
    v.points = noteJson::points(obj.value(u"points"), u"points");
    v.participants = noteJson::stringList(obj.value(u"participants"), u"participants");
    v.tags = noteJson::stringList(obj.value(u"tags"), u"tags");
    // A null or missing category becomes "other", the same as the field's default.
    v.category = noteJson::optionalString(obj.value(u"category"), u"category").value_or(QStringLiteral("other"));
    v.structuredTranslated = noteJson::flag(obj.value(u"structured_translated"), u"structured_translated");
    return v;
}

void NoteVariant::writeJson(JsonWriter &w) const
{
    w.beginObject();
    w.key("transcript");
    w.string(transcript);
    w.key("title");
    noteJson::writeOptionalString(w, title);
    w.key("summary");
    noteJson::writeOptionalString(w, summary);
    w.key("points");
    noteJson::writePoints(w, points);
    w.key("participants");
    noteJson::writeStringList(w, participants);
    w.key("tags");
    noteJson::writeStringList(w, tags);
    w.key("category");
    w.string(category);
    w.key("structured_translated");
    w.boolean(structuredTranslated);
    w.endObject();
}

QString NoteVariant::toString() const
{
    using namespace noteText;
    return describe("NoteVariant",
                    {{"transcript", transcript},
                     {"title", show(title)},
                     {"summary", show(summary)},
                     {"points", show(points)},
                     {"participants", show(participants)},
                     {"tags", show(tags)},
                     {"category", category},
                     {"structuredTranslated", show(structuredTranslated)}});
}

bool NoteVariant::operator==(const NoteVariant &o) const
{
    // Compares the same fields that qHash mixes in, so equal variants hash alike.
    return transcript == o.transcript && title == o.title && summary == o.summary && points == o.points
        && participants == o.participants && tags == o.tags && category == o.category
        && structuredTranslated == o.structuredTranslated;
}

size_t qHash(const NoteVariant &v, size_t seed)
{
    // Each optional adds both its text and whether it is set, so an unset title and an empty one
    // hash differently.
    seed = qHashMulti(seed, v.transcript, v.title.value_or(QString()), v.title.has_value(),
                      v.summary.value_or(QString()), v.summary.has_value(), v.category, v.structuredTranslated);
    // The lists are folded in order after the scalar fields, each one chaining on the previous
    // seed.
    seed = qHashRange(v.points.begin(), v.points.end(), seed);
    seed = qHashRange(v.participants.begin(), v.participants.end(), seed);
    return qHashRange(v.tags.begin(), v.tags.end(), seed);
}

} // namespace norvel
