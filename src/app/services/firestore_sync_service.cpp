/*
 * Syncs a user's meeting notes both ways with users/{uid}/notes in the document store. syncNotes
 * fetches the cloud copies and merges them with the local list; a strictly newer updated date
 * wins, and language versions are combined. It then revives trashed notes the cloud still holds.
 * Next it plans a write for each syncable note that the cloud lacks, holds older, or holds without
 * an allowed language. Writes go in one batch, each with a precondition on the fetched update
 * time; conflicting notes are fetched again and decided anew for up to three rounds. The uid is
 * fixed at the start, and every write carries the account check.
 */
#include "services/firestore_sync_service.h"

#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "core/utils/log.h"
#include "services/document_store.h"
#include "services/note_cloud_document.h"
#include "services/sync_payload_estimator.h"

#include <QHash>
#include <QSet>
#include <QSysInfo>

namespace norvel {

namespace {
const QString kSource = SyncPayloadEstimator::sourceLanguage;

// An undated note compares as if updated at local 2000-01-01. So any dated copy beats an undated
// one, and two undated copies tie.
const DateTime &missingDate()
{
    static const DateTime d = DateTime::local(2000, 1, 1);
    return d;
}

// The strictly newer copy wins. Compared as instants, so a copy written in another zone (or in UTC)
// orders correctly.
bool isNewer(const MeetingNote &a, const MeetingNote &b)
{
    // Strictly greater: equal instants are not newer. A tie keeps the local note in the merge and
    // plans no write on date alone.
    return DateTime::compare(a.updatedDate().value_or(missingDate()), b.updatedDate().value_or(missingDate())) > 0;
}

// Allowed language versions the local note has and the cloud's copy does not.
bool cloudLacksLanguages(const MeetingNote &local, const MeetingNote &cloud, const QStringList &allowedLangs)
{
    // Only codes in allowedLangs count; a local language outside them never forces a write.
    for (const auto &[code, variant] : local.variantsByLang()) {
        if (allowedLangs.contains(code) && !cloud.variantsByLang().contains(code))
            return true;
    }
    for (const auto &[code, text] : local.transcriptsByLang()) {
        if (allowedLangs.contains(code) && !cloud.transcriptsByLang().contains(code))
            return true;
    }
    return false;
}

// An absent or unparsable cloud copy always needs a write, so an unreadable cloud document is
// written over by the local note.
bool needsWrite(const MeetingNote &local, const std::optional<FirestoreSyncService::CloudNote> &cloud,
                const QStringList &allowedLangs)
{
    if (!cloud || !cloud->readable)
        return true;
    const MeetingNote &c = cloud->note;
    return isNewer(local, c) || cloudLacksLanguages(local, c, allowedLangs);
}

// A failed precondition: the cloud copy is no longer the one the decision was made on.
bool isConflict(const QString &code)
{
    // Codes treated as a race with another writer and sent back for another round; any other code
    // counts as a plain failure.
    static const QStringList codes{QStringLiteral("failed-precondition"), QStringLiteral("already-exists"),
                                   QStringLiteral("not-found"), QStringLiteral("aborted")};
    return codes.contains(code);
}

// Rounds of fetching a changed cloud copy and deciding again before the note counts as failed.
constexpr int kConflictRounds = 3;

} // namespace

FirestoreSyncService::FirestoreSyncService(Collaborators with) : m_with(std::move(with))
{ }

// The current milliseconds are appended, so each call gives a new value; each note written carries
// the value of the moment its document was built.
QString FirestoreSyncService::deviceId()
{
#ifdef Q_OS_MACOS
    const QString platform = QStringLiteral("macOS");
#else
    const QString platform = QSysInfo::kernelType(); // "linux"
#endif
    return platform + QLatin1Char('_') + QString::number(Clock::nowMs());
}

// A given uid wins over the collaborator's current one. An empty string from either is treated as
// signed out.
std::optional<QString> FirestoreSyncService::uidOr(const std::optional<QString> &given) const
{
    const std::optional<QString> uid = given ? given : m_with.uid();
    if (!uid || uid->isEmpty())
        return std::nullopt;
    return uid;
}

std::optional<QString> FirestoreSyncService::notesCollection(const std::optional<QString> &uid)
{
    if (!uid || uid->isEmpty())
        return std::nullopt;
    return DocumentStore::documentPath({QStringLiteral("users"), *uid, QStringLiteral("notes")});
}

// Checks run in order: sign-in, source language, size. The first failing one is returned, and
// estimate is set only once the first two pass. The estimate covers every note passed in,
// including those later skipped as local-only, empty or unchanged.
FirestoreSyncService::Refusal FirestoreSyncService::uploadRefusal(const QList<MeetingNote> &notes,
                                                                  const QStringList &allowedLangs,
                                                                  const std::optional<QString> &uid, qint64 &estimate)
{
    logLine(QStringLiteral("[Sync] uploadNotes called with %1 notes, uid=%2, allowedLangs={%3}")
                .arg(notes.size())
                .arg(uid.value_or(QStringLiteral("null")), allowedLangs.join(QStringLiteral(", "))));
    if (!notesCollection(uid)) {
        logLine(QStringLiteral("[Sync] Upload aborted: user not signed in"));
        return Refusal::SignedOut;
    }
    if (!allowedLangs.contains(kSource)) {
        logLine(QStringLiteral("[Sync] Upload aborted: source language not in allowedLangs — we can't upload a note "
                               "without its canonical fields."));
        return Refusal::SourceMissing;
    }
    estimate = SyncPayloadEstimator::estimateBytes(notes, allowedLangs);
    if (estimate >= SyncPayloadEstimator::syncPayloadHardCapBytes) {
        logLine(QStringLiteral("[Sync] Upload refused: payload %1 exceeds hard cap %2")
                    .arg(formatFileSize(estimate), formatFileSize(SyncPayloadEstimator::syncPayloadHardCapBytes)));
        return Refusal::OverCap;
    }
    return Refusal::None;
}

QCoro::Task<FirestoreSyncService::SyncResult> FirestoreSyncService::syncNotes(QList<MeetingNote> local,
                                                                              QStringList allowedLangs, bool mayWrite,
                                                                              QList<MeetingNote> trashed,
                                                                              Account account)
{
    // One account for the whole call: whoever signs in meanwhile, nothing is read or written under theirs.
    account.uid = uidOr(account.uid);
    SyncResult result;
    // Computed before fetching: a refused upload still fetches and merges, so the result still
    // carries the cloud's notes.
    result.upload.refusal = uploadRefusal(local, allowedLangs, account.uid, result.upload.estimate);
    auto fetching = fetchCloudNotesOf(account.uid);
    const QList<CloudNote> cloud = co_await std::move(fetching);
    QList<MeetingNote> remote;
    remote.reserve(cloud.size());
    // The first cloud document of an id wins. Unreadable placeholders are included, so their
    // writes still get an update-time precondition; the pointers stay valid because cloud lives to
    // the end of this call.
    QHash<QString, const CloudNote *> cloudById;
    for (const CloudNote &c : cloud) {
        if (c.readable)
            remote.append(c.note);
        // Unreadable documents stay out of remote and so out of the merge, but they stay in
        // cloudById.
        if (c.note.id() && !cloudById.contains(*c.note.id()))
            cloudById.insert(*c.note.id(), &c);
    }
    // Only readable cloud notes count here; notes this call creates are added at the end.
    result.fetched = remote.size();
    result.merged = mergeNotes(local, remote);

    // mergeNotes keeps one entry per id, so this maps each id to its single index in merged.
    QHash<QString, qsizetype> mergedAt;
    for (qsizetype i = 0; i < result.merged.size(); ++i) {
        if (result.merged[i].id())
            mergedAt.insert(*result.merged[i].id(), i);
    }
    // The last local note of an id is the one the merge kept.
    QHash<QString, MeetingNote> localById;
    for (const MeetingNote &n : local) {
        if (n.id())
            localById.insert(*n.id(), n);
    }
    // A trashed note the cloud still holds comes back live. An edit made here before it was trashed
    // is newer than the cloud's copy: that copy must not replace it, it goes up instead.
    for (const MeetingNote &t : trashed) {
        // Only trashed notes gone from the local list and still present in the merge, that is in
        // the cloud, are considered.
        if (!t.id() || localById.contains(*t.id()) || !mergedAt.contains(*t.id()))
            continue;
        MeetingNote &back = result.merged[mergedAt.value(*t.id())];
        // A trash-side edit strictly newer than the cloud copy is revived locally and appended to
        // local, so the planning loop below writes it. Otherwise the cloud's content stands, gains
        // the trashed note's missing languages and device-side fields, and nothing is written for
        // it.
        if (isNewer(t, back)) {
            back = t.copyWith({.deletedAt = none<DateTime>});
            local.append(back);
            localById.insert(*t.id(), back);
        } else {
            back = cloudCopyOver(back, t);
        }
    }
    // Trashed ids that did not come back and have no readable cloud copy are listed once each. An
    // unreadable cloud document counts as not in the cloud.
    for (const MeetingNote &t : trashed) {
        const CloudNote *c = t.id() ? cloudById.value(*t.id()) : nullptr;
        if (t.id() && !localById.contains(*t.id()) && (!c || !c->readable)
            && !result.trashedNotInCloud.contains(*t.id()))
            result.trashedNotInCloud.append(*t.id());
    }
    // Counters only feed the closing log line.
    int localOnlySkipped = 0;
    int emptySkipped = 0;
    int unchanged = 0;
    QList<NoteWrite> writes;
    QSet<QString> planned;
    for (const MeetingNote &listed : local) {
        if (!listed.id()) {
            logLine(QStringLiteral("[Sync] Skipping note with null ID"));
            continue;
        }
        const QString id = *listed.id();
        // Local order drives the plan; a duplicated id is planned once, from the last local note
        // of that id.
        if (planned.contains(id))
            continue;
        planned.insert(id);
        // localById, not listed, so a duplicate's earlier copy never decides the write.
        const MeetingNote &note = localById[id];
        if (note.localOnly()) {
            ++localOnlySkipped;
            continue;
        }
        if (SyncPayloadEstimator::isEmptyNote(note)) {
            ++emptySkipped;
            continue;
        }
        const CloudNote *c = cloudById.value(id);
        const std::optional<CloudNote> copy = c ? std::optional<CloudNote>(*c) : std::nullopt;
        // The decision is made on the local note, but the write carries the merged entry. That
        // entry may already hold the cloud's newer content laid over local language versions.
        if (needsWrite(note, copy, allowedLangs))
            writes.append({result.merged.at(mergedAt.value(id)), copy});
        else
            ++unchanged;
    }
    if (!mayWrite || result.upload.refusal != Refusal::None) {
        // Not in the cloud as they are here: they must not count as backed up. (A note the cloud holds
        // as it is here, lacking only a language version, is.)
        for (const NoteWrite &w : writes) {
            // Example: a readable cloud copy with the same date that lacks a language is not
            // listed, since the cloud already holds this note's content.
            if (!w.cloud || !w.cloud->readable || isNewer(w.note, w.cloud->note))
                result.upload.notWritten.append(*w.note.id());
        }
        // The merged list and counts still go back, so the caller can apply cloud changes even
        // when nothing was written.
        co_return result;
    }

    QString version;
    // The version is read only when something is to be written. A failure leaves it empty and
    // writing goes on.
    if (!writes.isEmpty()) {
        try {
            version = co_await m_with.appVersion();
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[Sync] could not read app version: ") + QString::fromUtf8(e.what()));
        }
    }
    int created = 0;
    // Each round sends the pending writes and then replans only the conflicting notes. Example: a
    // note that conflicts in rounds 1, 2 and 3 is attempted three times and then adds 1 to failed.
    for (int round = 1; !writes.isEmpty(); ++round) {
        QStringList conflicts;
        auto writing = writeNotes(writes, allowedLangs, version, account, &result.upload, &conflicts, &created);
        co_await std::move(writing);
        writes.clear();
        // After the last round, conflicts are counted as failures without fetching again.
        if (round == kConflictRounds) {
            result.upload.failed += conflicts.size();
            for (const QString &id : conflicts)
                logLine(QStringLiteral("[Sync] ERROR uploading note %1: the cloud copy kept changing").arg(id));
            break;
        }
        // Another device wrote these after the fetch: read them again and decide on what is there now.
        for (const QString &id : conflicts) {
            std::optional<CloudNote> now;
            try {
                // A failed refetch counts the note as failed and drops it from later rounds.
                auto reading = fetchCloudNote(*account.uid, id);
                now = co_await std::move(reading);
            } catch (const std::exception &e) {
                ++result.upload.failed;
                logLine(QStringLiteral("[Sync] ERROR uploading note %1: %2").arg(id, QString::fromUtf8(e.what())));
                continue;
            }
            // The note with that id held in localById; the re-decision starts from it rather than
            // from the earlier merged result.
            const MeetingNote &mine = localById[id];
            MeetingNote merged = mine;
            // A strictly newer cloud copy is laid over the local note, keeping local-only
            // languages; otherwise the local note stands. The merged entry is updated either way,
            // so the result shows what was decided.
            if (now && now->readable && isNewer(now->note, mine))
                merged = cloudCopyOver(now->note, mine);
            result.merged[mergedAt.value(id)] = merged;
            // Decided on the local note against the fresh copy. A newer cloud copy holding every
            // allowed language ends the retries for that note; otherwise its next write uses the
            // fresh update time, or must-not-exist when the document is gone.
            if (needsWrite(mine, now, allowedLangs))
                writes.append({merged, now});
        }
    }

    // The denominator is the whole local list, including duplicates, skipped notes and revived
    // trashed notes.
    QString done
        = QStringLiteral("[Sync] Upload complete: %1/%2 notes uploaded").arg(result.upload.written).arg(local.size());
    if (unchanged > 0)
        done += QStringLiteral(" · %1 unchanged").arg(unchanged);
    if (localOnlySkipped > 0)
        done += QStringLiteral(" · %1 local-only skipped").arg(localOnlySkipped);
    if (emptySkipped > 0)
        done += QStringLiteral(" · %1 empty skipped").arg(emptySkipped);
    if (!result.upload.tooLarge.isEmpty())
        done += QStringLiteral(" · %1 too large").arg(result.upload.tooLarge.size());
    // Notes this call created now exist in the cloud as well, so they are added to the fetched
    // count.
    result.fetched += created;
    logLine(done);
    // Runs only when at least one note landed and a callback is set, under the pinned uid and
    // check.
    if (result.upload.written > 0 && m_with.stampVersion)
        m_with.stampVersion(*account.uid, account.check);
    co_return result;
}

QCoro::Task<void> FirestoreSyncService::writeNotes(QList<NoteWrite> writes, QStringList allowedLangs, QString version,
                                                   Account account, UploadResult *result, QStringList *conflicts,
                                                   int *created)
{
    const std::optional<QString> uid = account.uid;
    // Without a uid nothing is sent and no counter moves.
    if (!uid || uid->isEmpty())
        co_return;
    QList<DocumentWrite> batch;
    QList<const NoteWrite *> sent;
    for (const NoteWrite &w : writes) {
        const QString id = *w.note.id();
        try {
            const QString path
                = DocumentStore::documentPath({QStringLiteral("users"), *uid, QStringLiteral("notes"), id});
            // A throw while building the document counts the note as failed, and the note is not
            // sent.
            const QVariantMap doc = NoteCloudDocument::write(w.note, allowedLangs, deviceId(), version);
            // Measured as the store will hold it: the merge keeps the cloud's other language versions.
            const QVariantMap stored
                = w.cloud && w.cloud->readable ? NoteCloudDocument::mergedOver(doc, w.cloud->note) : doc;
            // Example: a note whose stored form, with the cloud's other languages, is over the
            // limit goes to tooLarge and is neither sent nor counted as failed.
            if (!SyncPayloadEstimator::fitsInOneDocument(path, stored)) {
                result->tooLarge.append({id, w.note.title()});
                logLine(QStringLiteral("[Sync] Not uploaded: note %1 (%2) is over the store's limit of one document")
                            .arg(id, w.note.title().value_or(QStringLiteral("null"))));
                continue;
            }
            // A known cloud copy, even an unreadable one, must still carry the fetched update
            // time. With no known copy the document must not exist yet, so a document another
            // writer created meanwhile is not silently merged into.
            const Precondition pre
                = w.cloud ? Precondition::updatedAt(w.cloud->updateTime) : Precondition::mustNotExist();
            // The local document is sent as a merge; the merged form measured above is only for
            // the size check.
            batch.append(DocumentWrite::merge(path, doc, pre));
            sent.append(&w);
        } catch (const std::exception &e) {
            ++result->failed;
            logLine(QStringLiteral("[Sync] ERROR uploading note %1: %2").arg(id, QString::fromUtf8(e.what())));
            logLine(QStringLiteral("[Sync] Stack trace: (none)"));
        }
    }
    if (batch.isEmpty())
        co_return;
    // Each note's write stands or falls on its own precondition, so one changed note holds back no other.
    const QList<WriteOutcome> outcomes = co_await m_with.store().batchWrite(batch, account.check);
    // batch and sent grow together, so outcome i belongs to sent[i]; this relies on batchWrite
    // returning one outcome per entry in order.
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const NoteWrite &w = *sent[i];
        const QString id = *w.note.id();
        const WriteOutcome &o = outcomes.at(i);
        if (o.landed()) {
            // A landed write counts as created only when no cloud copy was known before.
            ++result->written;
            *created += w.cloud ? 0 : 1;
            logLine(QStringLiteral("[Sync] Uploaded note %1 (%2)")
                        .arg(id, w.note.title().value_or(QStringLiteral("null"))));
        } else if (isConflict(o.code)) {
            logLine(QStringLiteral("[Sync] Note %1 changed in the cloud since the fetch: deciding again").arg(id));
            conflicts->append(id);
        } else {
            ++result->failed;
            logLine(QStringLiteral("[Sync] ERROR uploading note %1: %2").arg(id, o.message));
            logLine(QStringLiteral("[Sync] Stack trace: (none)"));
        }
    }
}

// Reads under the uid current at call time and leaves unreadable documents out.
QCoro::Task<QList<MeetingNote>> FirestoreSyncService::fetchNotes()
{
    auto fetching = fetchCloudNotes();
    const QList<CloudNote> cloud = co_await std::move(fetching);
    QList<MeetingNote> notes;
    notes.reserve(cloud.size());
    for (const CloudNote &c : cloud) {
        if (c.readable)
            notes.append(c.note);
    }
    co_return notes;
}

QCoro::Task<QList<FirestoreSyncService::CloudNote>> FirestoreSyncService::fetchCloudNotes()
{
    co_return co_await fetchCloudNotesOf(uidOr(std::nullopt));
}

QCoro::Task<QList<FirestoreSyncService::CloudNote>> FirestoreSyncService::fetchCloudNotesOf(std::optional<QString> uid)
{
    logLine(QStringLiteral("[Sync] fetchNotes called, uid=") + uid.value_or(QStringLiteral("null")));
    const std::optional<QString> collection = notesCollection(uid);
    // Signed out gives an empty list without touching the store.
    if (!collection)
        co_return {};
    const QList<Document> docs = co_await m_with.store().list(*collection);
    logLine(QStringLiteral("[Sync] Fetched %1 docs from Firestore").arg(docs.size()));
    QList<CloudNote> notes;
    int dropped = 0;
    for (const Document &doc : docs) {
        try {
            // A document that fails to parse is not lost: the catch below keeps a placeholder for
            // it.
            notes.append({NoteCloudDocument::read(doc.id(), doc.fields, doc.updateTime), doc.updateTime});
        } catch (const std::exception &e) {
            ++dropped;
            // The placeholder holds only the id and the document's update time and is marked
            // unreadable. The merge skips it, while a write over it still gets a precondition.
            notes.append({MeetingNote({.id = doc.id()}), doc.updateTime, false});
            logLine(QStringLiteral("[Sync] DROPPED note %1 due to parse error: %2")
                        .arg(doc.id(), QString::fromUtf8(e.what())));
            logLine(QStringLiteral("[Sync] stack: (none)"));
            logLine(QStringLiteral("[Sync] note keys: [") + doc.fields.keys().join(QStringLiteral(", "))
                    + QLatin1Char(']'));
        }
    }
    // The parsed count leaves out the placeholders.
    logLine(QStringLiteral("[Sync] Parsed %1 notes from Firestore (%2)")
                .arg(notes.size() - dropped)
                .arg(dropped == 0 ? QStringLiteral("no drops") : QStringLiteral("%1 DROPPED").arg(dropped)));
    co_return notes;
}

QCoro::Task<std::optional<FirestoreSyncService::CloudNote>> FirestoreSyncService::fetchCloudNote(QString uid,
                                                                                                 QString id)
{
    // Nothing when signed out or when the document does not exist; a parse failure gives an
    // unreadable placeholder with its update time.
    const std::optional<QString> collection = notesCollection(uid);
    if (!collection)
        co_return std::nullopt;
    // The id goes through documentPath like the other segments before being appended to the
    // collection path.
    const QString path = *collection + QLatin1Char('/') + DocumentStore::documentPath({id});
    const std::optional<Document> doc = co_await m_with.store().get(path);
    if (!doc)
        co_return std::nullopt;
    try {
        co_return CloudNote{NoteCloudDocument::read(doc->id(), doc->fields, doc->updateTime), doc->updateTime};
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Sync] DROPPED note %1 due to parse error: %2").arg(id, QString::fromUtf8(e.what())));
    }
    co_return CloudNote{MeetingNote({.id = id}), doc->updateTime, false};
}

// r's content wins. l supplies only the languages r lacks, plus the audio path and processing
// state. Example: r has en, l has en and de, so the result has r's en and l's de.
MeetingNote FirestoreSyncService::cloudCopyOver(const MeetingNote &r, const MeetingNote &l)
{
    OrderedMap<NoteVariant> variants = r.variantsByLang();
    for (const auto &[code, v] : l.variantsByLang()) {
        if (!variants.contains(code))
            variants.insert(code, v);
    }
    OrderedMap<QString> transcripts = r.transcriptsByLang();
    for (const auto &[code, t] : l.transcriptsByLang()) {
        if (!transcripts.contains(code))
            transcripts.insert(code, t);
    }
    MeetingNote::Changes keep;
    keep.localAudioPath = l.localAudioPath();
    keep.processing = l.processing();
    keep.processingStage = l.processingStage();
    keep.processingProgress = l.processingProgress();
    keep.processingCancelled = l.processingCancelled();
    keep.variantsByLang = variants;
    keep.transcriptsByLang = transcripts;
    return r.copyWith(keep);
}

QList<MeetingNote> FirestoreSyncService::mergeNotes(const QList<MeetingNote> &local, const QList<MeetingNote> &remote)
{
    // Local ids come first in local order, and a later note of a duplicated id replaces the
    // earlier one. Cloud-only notes follow in cloud order.
    OrderedMap<MeetingNote> byId;
    for (const MeetingNote &n : local) {
        if (n.id())
            byId.insert(*n.id(), n);
    }
    QList<MeetingNote> cloudOnly;
    QSet<QString> cloudOnlyIds;
    for (const MeetingNote &r : remote) {
        if (!r.id())
            continue;
        // A cloud copy of an id held locally never adds a new entry; it can only replace the local
        // one below.
        const MeetingNote *l = byId.value(*r.id());
        if (!l) {
            if (!cloudOnlyIds.contains(*r.id())) {
                cloudOnlyIds.insert(*r.id());
                cloudOnly.append(r);
            }
            continue;
        }
        // A cloud copy that is not strictly newer is ignored, even if it holds languages the local
        // note lacks.
        if (!isNewer(r, *l))
            continue;
        byId.insert(*r.id(), cloudCopyOver(r, *l));
    }
    QList<MeetingNote> merged;
    merged.reserve(byId.size() + cloudOnly.size());
    for (const auto &[id, n] : byId)
        merged.append(n);
    // The first cloud copy of a cloud-only id is the one kept.
    merged.append(cloudOnly);
    return merged;
}

QCoro::Task<void> FirestoreSyncService::deleteNote(QString id)
{
    // Uses the uid current at call time and no account check. When signed out, nothing is deleted.
    const std::optional<QString> collection = notesCollection(uidOr(std::nullopt));
    if (!collection)
        co_return;
    const QString path = *collection + QLatin1Char('/') + DocumentStore::documentPath({id});
    co_await m_with.store().remove(path);
}

} // namespace norvel
