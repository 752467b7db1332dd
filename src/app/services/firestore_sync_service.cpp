#include "services/firestore_sync_service.h"

#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "core/utils/log.h"
#include "services/document_store.h"
#include "services/sync_payload_estimator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QSysInfo>

namespace norvel {

namespace {
const QString kSource = SyncPayloadEstimator::sourceLanguage;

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
                                  QStringLiteral("synced_at"),
                                  QStringLiteral("device_id")};

QVariant optionalText(const std::optional<QString> &v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant optionalDate(const std::optional<DateTime> &v)
{
    return v ? QVariant(v->toIsoString()) : QVariant();
}

QVariantList pointList(const QList<MeetingPoint> &points)
{
    QVariantList out;
    for (const MeetingPoint &p : points)
        out.append(QVariantMap{{QStringLiteral("type"), p.type}, {QStringLiteral("text"), p.text}});
    return out;
}

QVariantMap variantMap(const NoteVariant &v)
{
    return {{QStringLiteral("transcript"), v.transcript},
            {QStringLiteral("title"), optionalText(v.title)},
            {QStringLiteral("summary"), optionalText(v.summary)},
            {QStringLiteral("points"), pointList(v.points)},
            {QStringLiteral("participants"), QVariant(v.participants)},
            {QStringLiteral("tags"), QVariant(v.tags)},
            {QStringLiteral("category"), v.category},
            {QStringLiteral("structured_translated"), v.structuredTranslated}};
}

// Document values as the note record's JSON reader takes them (cloud timestamps become ISO text).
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
} // namespace

FirestoreSyncService::FirestoreSyncService(Collaborators with) : m_with(std::move(with))
{ }

QString FirestoreSyncService::deviceId()
{
#ifdef Q_OS_MACOS
    const QString platform = QStringLiteral("macOS");
#else
    const QString platform = QSysInfo::kernelType(); // "linux"
#endif
    return platform + QLatin1Char('_') + QString::number(Clock::nowMs());
}

std::optional<QString> FirestoreSyncService::notesCollection() const
{
    const std::optional<QString> uid = m_with.uid();
    if (!uid || uid->isEmpty())
        return std::nullopt;
    return DocumentStore::documentPath({QStringLiteral("users"), *uid, QStringLiteral("notes")});
}

QVariantMap FirestoreSyncService::noteDocument(const MeetingNote &note, const QStringList &allowedLangs,
                                               const QString &deviceId, const QString &appVersion)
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
    doc.insert(QStringLiteral("id"), note.id().value_or(QString()));
    doc.insert(QStringLiteral("transcript"), note.transcript());
    doc.insert(QStringLiteral("title"), optionalText(note.title()));
    doc.insert(QStringLiteral("summary"), optionalText(note.summary()));
    doc.insert(QStringLiteral("points"), pointList(note.points()));
    doc.insert(QStringLiteral("participants"), QVariant(note.participants()));
    doc.insert(QStringLiteral("tags"), QVariant(note.tags()));
    doc.insert(QStringLiteral("category"), note.category());
    doc.insert(QStringLiteral("duration_seconds"),
               note.durationSeconds() ? QVariant(*note.durationSeconds()) : QVariant());
    doc.insert(QStringLiteral("recorded_at"), optionalDate(note.recordedAt()));
    doc.insert(QStringLiteral("starred"), note.starred());
    doc.insert(QStringLiteral("pinned"), note.pinned());
    doc.insert(QStringLiteral("audio_url"), optionalText(note.audioUrl()));
    doc.insert(QStringLiteral("created_date"), optionalDate(note.createdDate()));
    doc.insert(QStringLiteral("updated_date"), optionalDate(note.updatedDate()));
    doc.insert(QStringLiteral("synced_at"), DocumentStore::serverTimestamp());
    doc.insert(QStringLiteral("device_id"), deviceId);
    // An empty filtered map names no entry, so the merge leaves the cloud's entries alone.
    doc.insert(QStringLiteral("variants_by_lang"), variants);
    doc.insert(QStringLiteral("transcripts_by_lang"), transcripts);
    doc.insert(QStringLiteral("app_version"), appVersion);
    return doc;
}

MeetingNote FirestoreSyncService::noteFromDocument(const QString &id, QVariantMap fields)
{
    for (const QString &key : kDeviceOnlyKeys)
        fields.remove(key);
    // No recording lasts a negative, infinite or NaN time, nor longer than a 64-bit count of seconds:
    // such a length reads as none, so no view rounds it into an integer it cannot hold.
    if (const QVariant d = fields.value(QStringLiteral("duration_seconds")); isNumber(d)) {
        const double s = d.toDouble();
        if (!(s >= 0 && s < 9.2e18)) {
            logLine(QStringLiteral("[Sync] note ") + id + QStringLiteral(": duration ") + QString::number(s)
                    + QStringLiteral(" ignored"));
            fields.remove(QStringLiteral("duration_seconds"));
        }
    }
    fields.insert(QStringLiteral("id"), id);
    QJsonObject json;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        json.insert(it.key(), toJson(it.value()));
    return MeetingNote::fromJson(json);
}

QCoro::Task<FirestoreSyncService::UploadResult> FirestoreSyncService::uploadNotes(QList<MeetingNote> notes,
                                                                                  QStringList allowedLangs)
{
    const std::optional<QString> collection = notesCollection();
    const std::optional<QString> uid = m_with.uid();
    logLine(QStringLiteral("[Sync] uploadNotes called with %1 notes, uid=%2, allowedLangs={%3}")
                .arg(notes.size())
                .arg(uid.value_or(QStringLiteral("null")), allowedLangs.join(QStringLiteral(", "))));
    UploadResult result;
    if (!collection) {
        logLine(QStringLiteral("[Sync] Upload aborted: user not signed in"));
        result.refusal = Refusal::SignedOut;
        co_return result;
    }
    if (!allowedLangs.contains(kSource)) {
        logLine(QStringLiteral("[Sync] Upload aborted: source language not in allowedLangs — we can't upload a note "
                               "without its canonical fields."));
        result.refusal = Refusal::SourceMissing;
        co_return result;
    }
    result.estimate = SyncPayloadEstimator::estimateBytes(notes, allowedLangs);
    if (result.estimate >= SyncPayloadEstimator::syncPayloadHardCapBytes) {
        logLine(
            QStringLiteral("[Sync] Upload refused: payload %1 exceeds hard cap %2")
                .arg(formatFileSize(result.estimate), formatFileSize(SyncPayloadEstimator::syncPayloadHardCapBytes)));
        result.refusal = Refusal::OverCap;
        co_return result;
    }
    QString version;
    try {
        version = co_await m_with.appVersion();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Sync] could not read app version: ") + QString::fromUtf8(e.what()));
    }
    DocumentStore &store = m_with.store();
    int localOnlySkipped = 0;
    int emptySkipped = 0;
    for (const MeetingNote &note : notes) {
        if (!note.id()) {
            logLine(QStringLiteral("[Sync] Skipping note with null ID"));
            continue;
        }
        if (note.localOnly()) {
            ++localOnlySkipped;
            continue;
        }
        if (SyncPayloadEstimator::isEmptyNote(note)) {
            ++emptySkipped;
            continue;
        }
        const QString id = *note.id();
        try {
            const QString path
                = DocumentStore::documentPath({QStringLiteral("users"), *uid, QStringLiteral("notes"), id});
            co_await store.merge(path, noteDocument(note, allowedLangs, deviceId(), version));
            ++result.written;
            logLine(
                QStringLiteral("[Sync] Uploaded note %1 (%2)").arg(id, note.title().value_or(QStringLiteral("null"))));
        } catch (const std::exception &e) {
            ++result.failed;
            logLine(QStringLiteral("[Sync] ERROR uploading note %1: %2").arg(id, QString::fromUtf8(e.what())));
            logLine(QStringLiteral("[Sync] Stack trace: (none)"));
        }
    }
    QString done = QStringLiteral("[Sync] Upload complete: %1/%2 notes uploaded").arg(result.written).arg(notes.size());
    if (localOnlySkipped > 0)
        done += QStringLiteral(" · %1 local-only skipped").arg(localOnlySkipped);
    if (emptySkipped > 0)
        done += QStringLiteral(" · %1 empty skipped").arg(emptySkipped);
    logLine(done);
    if (result.written > 0 && m_with.stampVersion)
        m_with.stampVersion();
    co_return result;
}

QCoro::Task<QList<MeetingNote>> FirestoreSyncService::fetchNotes()
{
    const std::optional<QString> uid = m_with.uid();
    logLine(QStringLiteral("[Sync] fetchNotes called, uid=") + uid.value_or(QStringLiteral("null")));
    const std::optional<QString> collection = notesCollection();
    if (!collection)
        co_return {};
    const QList<Document> docs = co_await m_with.store().list(*collection);
    logLine(QStringLiteral("[Sync] Fetched %1 docs from Firestore").arg(docs.size()));
    QList<MeetingNote> notes;
    int dropped = 0;
    for (const Document &doc : docs) {
        try {
            notes.append(noteFromDocument(doc.id(), doc.fields));
        } catch (const std::exception &e) {
            ++dropped;
            logLine(QStringLiteral("[Sync] DROPPED note %1 due to parse error: %2")
                        .arg(doc.id(), QString::fromUtf8(e.what())));
            logLine(QStringLiteral("[Sync] stack: (none)"));
            logLine(QStringLiteral("[Sync] note keys: [") + doc.fields.keys().join(QStringLiteral(", "))
                    + QLatin1Char(']'));
        }
    }
    logLine(QStringLiteral("[Sync] Parsed %1 notes from Firestore (%2)")
                .arg(notes.size())
                .arg(dropped == 0 ? QStringLiteral("no drops") : QStringLiteral("%1 DROPPED").arg(dropped)));
    co_return notes;
}

QList<MeetingNote> FirestoreSyncService::mergeNotes(const QList<MeetingNote> &local, const QList<MeetingNote> &remote)
{
    OrderedMap<MeetingNote> byId;
    for (const MeetingNote &n : local) {
        if (n.id())
            byId.insert(*n.id(), n);
    }
    const DateTime missing = DateTime::local(2000, 1, 1);
    QList<MeetingNote> cloudOnly;
    QSet<QString> cloudOnlyIds;
    for (const MeetingNote &r : remote) {
        if (!r.id())
            continue;
        const MeetingNote *l = byId.value(*r.id());
        if (!l) {
            if (!cloudOnlyIds.contains(*r.id())) {
                cloudOnlyIds.insert(*r.id());
                cloudOnly.append(r);
            }
            continue;
        }
        // Compared as instants, so a copy written in another zone (or in UTC) orders correctly.
        if (DateTime::compare(r.updatedDate().value_or(missing), l->updatedDate().value_or(missing)) <= 0)
            continue;
        // The remote fields win; what never leaves this device stays, and so do language versions the
        // cloud has not seen yet.
        OrderedMap<NoteVariant> variants = r.variantsByLang();
        for (const auto &[code, v] : l->variantsByLang()) {
            if (!variants.contains(code))
                variants.insert(code, v);
        }
        OrderedMap<QString> transcripts = r.transcriptsByLang();
        for (const auto &[code, t] : l->transcriptsByLang()) {
            if (!transcripts.contains(code))
                transcripts.insert(code, t);
        }
        MeetingNote::Changes keep;
        keep.localAudioPath = l->localAudioPath();
        keep.processing = l->processing();
        keep.processingStage = l->processingStage();
        keep.processingProgress = l->processingProgress();
        keep.processingCancelled = l->processingCancelled();
        keep.localOnly = l->localOnly();
        keep.transcriptionMode = l->transcriptionMode();
        keep.aiTier = l->aiTier();
        keep.generatedDetailLevel = l->generatedDetailLevel();
        keep.variantsByLang = variants;
        keep.transcriptsByLang = transcripts;
        byId.insert(*r.id(), r.copyWith(keep));
    }
    QList<MeetingNote> merged;
    merged.reserve(byId.size() + cloudOnly.size());
    for (const auto &[id, n] : byId)
        merged.append(n);
    merged.append(cloudOnly);
    return merged;
}

QCoro::Task<void> FirestoreSyncService::deleteNote(QString id)
{
    const std::optional<QString> uid = m_with.uid();
    if (!uid || uid->isEmpty())
        co_return;
    const std::optional<QString> collection = notesCollection();
    if (!collection)
        co_return;
    const QString path = *collection + QLatin1Char('/') + DocumentStore::documentPath({id});
    co_await m_with.store().remove(path);
}

} // namespace norvel
