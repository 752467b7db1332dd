#include "services/note_cloud_document.h"

#include "core/utils/log.h"
#include "data/models/note_duration.h"
#include "services/doc_timestamp.h"
#include "services/document_store.h"

#include <QJsonArray>
#include <QJsonObject>

namespace norvel {

namespace {
// The document's keys.
namespace key {
const QString id = QStringLiteral("id");
const QString transcript = QStringLiteral("transcript");
const QString title = QStringLiteral("title");
const QString summary = QStringLiteral("summary");
const QString points = QStringLiteral("points");
const QString participants = QStringLiteral("participants");
const QString tags = QStringLiteral("tags");
const QString category = QStringLiteral("category");
const QString durationSeconds = QStringLiteral("duration_seconds");
const QString recordedAt = QStringLiteral("recorded_at");
const QString starred = QStringLiteral("starred");
const QString pinned = QStringLiteral("pinned");
const QString audioUrl = QStringLiteral("audio_url");
const QString createdDate = QStringLiteral("created_date");
const QString updatedDate = QStringLiteral("updated_date");
const QString syncedAt = QStringLiteral("synced_at");
const QString deviceId = QStringLiteral("device_id");
const QString variantsByLang = QStringLiteral("variants_by_lang");
const QString transcriptsByLang = QStringLiteral("transcripts_by_lang");
const QString appVersion = QStringLiteral("app_version");
// A point's and a language version's own keys.
const QString type = QStringLiteral("type");
const QString text = QStringLiteral("text");
const QString structuredTranslated = QStringLiteral("structured_translated");
} // namespace key

// Keys a cloud document may hold but that only mean something on the device that wrote them: a fetched
// path must never make this device play, upload or delete one of its own files.
const QStringList kDeviceOnlyKeys{QStringLiteral("localAudioPath"),
                                  QStringLiteral("processing"),
                                  QStringLiteral("processingStage"),
                                  QStringLiteral("processingProgress"),
                                  QStringLiteral("processingCancelled"),
                                  QStringLiteral("local_only"),
                                  QStringLiteral("deleted_at"),
                                  QStringLiteral("transcription_mode"),
                                  QStringLiteral("ai_tier"),
                                  key::syncedAt,
                                  key::deviceId};

// Shown as this device's local time; updated_date keeps its offset instead, as the note record does, so
// the merge compares instants.
const QStringList kLocalDateKeys{key::createdDate, key::recordedAt};

// What a note's content is made of: the fields a document of content alone may hold.
const QStringList kContentKeys{key::transcript,   key::title, key::summary,  key::points,
                               key::participants, key::tags,  key::category, key::durationSeconds};

QVariant optionalText(const std::optional<QString> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// With the offset: a device in another zone, or this one after a daylight-saving change, reads the
// same instant; the wall-clock part stays what readers without zones show.
QVariant optionalDate(const std::optional<DateTime> &v)
{
    return v ? QVariant(v->toIsoStringWithOffset()) : QVariant();
}

QVariantList pointList(const QList<MeetingPoint> &points)
{
    QVariantList out;
    for (const MeetingPoint &p : points)
        out.append(QVariantMap{{key::type, p.type}, {key::text, p.text}});
    return out;
}

QVariantMap variantMap(const NoteVariant &v)
{
    return {{key::transcript, v.transcript},
            {key::title, optionalText(v.title)},
            {key::summary, optionalText(v.summary)},
            {key::points, pointList(v.points)},
            {key::participants, QVariant(v.participants)},
            {key::tags, QVariant(v.tags)},
            {key::category, v.category},
            {key::structuredTranslated, v.structuredTranslated}};
}

bool isAbsent(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Document values as the note record's JSON reader takes them (cloud timestamps become ISO text).
QJsonValue toJson(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<DocTimestamp>())
        return DateTime::fromEpochUs(v.value<DocTimestamp>().toEpochUs(), true).toIsoString();
    if (v.metaType() == QMetaType::fromType<QVariantMap>()) {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), toJson(it.value()));
        return o;
    }
    if (v.metaType() == QMetaType::fromType<QVariantList>()) {
        QJsonArray a;
        for (const QVariant &item : v.toList())
            a.append(toJson(item));
        return a;
    }
    return QJsonValue::fromVariant(v);
}

// Where a reading written without a zone lies, given that the store wrote it at `written`. A user's
// devices mostly share one zone, where this device's local time reads it exactly, so that reading stands
// whenever it is not after the write; a writer west of here that uploaded at once is then read early.
// Zones differ by whole quarter-hours, so a local reading at most kClockSkewUs after the write is a writer
// here whose clock runs ahead: it lies at the write. Later still, it was written east of here: it is the
// latest instant at or before the write that a zone offset (whole quarter-hours, -12:00 to +14:00) gives
// it, or the write itself when none does. Never after the write: the change came before its upload.
QString placedByWriteTime(const DateTime &wallClock, DocTimestamp written)
{
    constexpr qint64 minuteUs = 60LL * 1000 * 1000;
    // Clocks off by minutes are common; a writer a quarter-hour east still reads by its zone when it
    // uploads within ten minutes of its change.
    constexpr qint64 kClockSkewUs = 5 * minuteUs;
    if (wallClock.toEpochUs() <= written.toEpochUs())
        return wallClock.toIsoStringWithOffset();
    const QString atTheWrite = DateTime::fromEpochUsWithOffset(written.toEpochUs()).toIsoString();
    if (wallClock.toEpochUs() - written.toEpochUs() <= kClockSkewUs)
        return atTheWrite;
    constexpr qint64 stepUs = 15 * minuteUs;
    const qint64 wallUs = civilToUs(wallClock.year(), wallClock.month(), wallClock.day(), wallClock.hour(),
                                    wallClock.minute(), wallClock.second(), wallClock.microsecond());
    const qint64 least = wallUs - written.toEpochUs(); // the smallest offset that puts it at or before the write
    qint64 steps = least / stepUs;
    if (steps * stepUs < least)
        ++steps;
    const qint64 offsetMin = qMax(qint64(-12 * 60), steps * stepUs / minuteUs);
    if (offsetMin > 14 * 60)
        return atTheWrite;
    return wallClock.withOffset(int(offsetMin)).toIsoString();
}

// The one reader: the fields through the note record's rules. logPrefix starts the line that names an
// ignored duration; written is the store's write time of a fetched document.
MeetingNote fromFields(QVariantMap fields, const QString &logPrefix, std::optional<DocTimestamp> written)
{
    for (const QString &k : kDeviceOnlyKeys)
        fields.remove(k);
    if (const QVariant d = fields.value(key::durationSeconds); isNumber(d)) {
        const double s = d.toDouble();
        if (!usableDurationSeconds(s)) {
            logLine(logPrefix + QStringLiteral("duration ") + QString::number(s) + QStringLiteral(" ignored"));
            fields.remove(key::durationSeconds);
        }
    }
    for (const QString &k : kLocalDateKeys) {
        const QVariant v = fields.value(k);
        if (v.metaType() != QMetaType::fromType<QString>())
            continue;
        // A zone offset names an instant: kept as this device's local time, like the note's own dates.
        const std::optional<DateTime> t = DateTime::parse(v.toString());
        if (t && t->isUtc())
            fields.insert(k, t->toLocal().toIsoString());
    }
    // Without a zone the change's wall clock is the writer's: stored after its upload, it would outrank
    // later changes for good.
    if (const QVariant v = fields.value(key::updatedDate); written && v.metaType() == QMetaType::fromType<QString>()) {
        const std::optional<DateTime> t = DateTime::parseKeepingOffset(v.toString());
        if (t && !t->isUtc() && !t->hasOffset())
            fields.insert(key::updatedDate, placedByWriteTime(*t, *written));
    }
    QJsonObject json;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        json.insert(it.key(), toJson(it.value()));
    return MeetingNote::fromJson(json);
}
} // namespace

QVariantMap NoteCloudDocument::write(const MeetingNote &note, const QStringList &allowedLangs, const QString &deviceId,
                                     const QString &appVersion)
{
    QVariantMap variants;
    for (const auto &[code, variant] : note.variantsByLang()) {
        if (allowedLangs.contains(code))
            variants.insert(code, variantMap(variant));
    }
    QVariantMap transcripts;
    for (const auto &[code, text] : note.transcriptsByLang()) {
        if (allowedLangs.contains(code))
            transcripts.insert(code, text);
    }
    QVariantMap doc;
    doc.insert(key::id, note.id().value_or(QString()));
    doc.insert(key::transcript, note.transcript());
    doc.insert(key::title, optionalText(note.title()));
    doc.insert(key::summary, optionalText(note.summary()));
    doc.insert(key::points, pointList(note.points()));
    doc.insert(key::participants, QVariant(note.participants()));
    doc.insert(key::tags, QVariant(note.tags()));
    doc.insert(key::category, note.category());
    doc.insert(key::durationSeconds, note.durationSeconds() ? QVariant(*note.durationSeconds()) : QVariant());
    doc.insert(key::recordedAt, optionalDate(note.recordedAt()));
    doc.insert(key::starred, note.starred());
    doc.insert(key::pinned, note.pinned());
    doc.insert(key::audioUrl, optionalText(note.audioUrl()));
    doc.insert(key::createdDate, optionalDate(note.createdDate()));
    doc.insert(key::updatedDate, optionalDate(note.updatedDate()));
    doc.insert(key::syncedAt, DocumentStore::serverTimestamp());
    doc.insert(key::deviceId, deviceId);
    // An empty filtered map names no entry, so the merge leaves the cloud's entries alone.
    doc.insert(key::variantsByLang, variants);
    doc.insert(key::transcriptsByLang, transcripts);
    doc.insert(key::appVersion, appVersion);
    return doc;
}

QVariantMap NoteCloudDocument::mergedOver(const QVariantMap &written, const MeetingNote &cloud)
{
    const QVariantMap before
        = write(cloud, cloud.variantsByLang().keys() + cloud.transcriptsByLang().keys(), QString(), QString());
    QVariantMap stored = written;
    for (const QString &k : {key::variantsByLang, key::transcriptsByLang}) {
        QVariantMap entries = before.value(k).toMap();
        entries.insert(written.value(k).toMap());
        stored.insert(k, entries);
    }
    return stored;
}

MeetingNote NoteCloudDocument::read(const QString &id, QVariantMap fields, DocTimestamp updateTime)
{
    fields.insert(key::id, id);
    return fromFields(std::move(fields), QStringLiteral("[Sync] note ") + id + QStringLiteral(": "), updateTime);
}

MeetingNote NoteCloudDocument::readContent(const QVariantMap &given, const MeetingNote &fill, const QString &logTag)
{
    const QVariantMap filled = write(fill, {}, {}, {});
    QVariantMap fields;
    for (const QString &k : kContentKeys) {
        const QVariant v = given.value(k);
        fields.insert(k, isAbsent(v) ? filled.value(k) : v);
    }
    if (QVariant &points = fields[key::points]; points.metaType() == QMetaType::fromType<QVariantList>()) {
        QVariantList list = points.toList();
        for (QVariant &item : list) {
            if (item.metaType() != QMetaType::fromType<QVariantMap>())
                continue; // the reader refuses it
            QVariantMap p = item.toMap();
            if (isAbsent(p.value(key::type)))
                p.insert(key::type, QStringLiteral("discussion"));
            if (isAbsent(p.value(key::text)))
                p.insert(key::text, QString());
            item = p;
        }
        points = list;
    }
    const MeetingNote read = fromFields(std::move(fields), logTag, std::nullopt);
    return MeetingNote({
        .transcript = read.transcript(),
        .title = read.title(),
        .summary = read.summary(),
        .points = read.points(),
        .participants = read.participants(),
        .tags = read.tags(),
        .category = read.category(),
        .durationSeconds = read.durationSeconds() ? read.durationSeconds() : fill.durationSeconds(),
    });
}

} // namespace norvel
