#pragma once

#include "data/models/meeting_note.h"
#include "services/doc_timestamp.h"
#include "services/document_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace norvel {

// Moves notes between this device and the signed-in user's users/{uid}/notes in the cloud document
// store. Keeps no state between calls: the uid is taken once at the start of each call.
class FirestoreSyncService
{
public:
    struct Collaborators
    {
        std::function<DocumentStore &()> store;
        std::function<std::optional<QString>()> uid;
        // The running version text; may throw, and the notes then carry an empty app_version.
        std::function<QCoro::Task<QString>()> appVersion;
        // Started, not awaited, after an upload that wrote at least one note: the account's version
        // stamp, written under uid and only while check lets it.
        std::function<void(QString uid, WriteCheck check)> stampVersion;
    };

    // The account a sync works for: its uid (none: the signed-in user's at the start of the call), and a
    // check every write of the sync runs right before it goes out, which throws once that account is no
    // longer the one to write for.
    struct Account
    {
        std::optional<QString> uid;
        WriteCheck check;
    };

    // Why an upload wrote nothing on purpose.
    enum class Refusal { None, SignedOut, SourceMissing, OverCap };
    struct NoteRef
    {
        QString id;
        std::optional<QString> title;
    };
    struct UploadResult
    {
        int written = 0;
        int failed = 0; // notes whose write the store refused, or whose cloud copy kept changing
        Refusal refusal = Refusal::None;
        qint64 estimate = 0;
        QList<NoteRef> tooLarge; // over the store's document limit: not written
        // Notes the cloud lacks or holds older that a refused or fetch-only upload left unwritten.
        QStringList notWritten;
    };
    struct SyncResult
    {
        UploadResult upload;
        int fetched = 0; // cloud notes read, and those this sync added: what the cloud holds now
        QList<MeetingNote> merged; // mergeNotes of the local notes and the cloud's
        // Notes in the trash here that the cloud does not hold (or cannot read): they stay in the trash,
        // and restored they are not backed up.
        QStringList trashedNotInCloud;
    };
    // A cloud note and the store's update time of its document: the version a write is conditional on.
    // A document that does not read as a note keeps its update time, so the local copy can replace it.
    struct CloudNote
    {
        MeetingNote note;
        DocTimestamp updateTime;
        bool readable = true;
    };

    explicit FirestoreSyncService(Collaborators with);

    // Fetches the cloud notes, merges them with the local ones, and writes a live note only when its
    // local copy is strictly newer than the cloud's, the cloud has none, or it carries allowed language
    // versions the cloud's copy lacks. Each write holds only while the cloud copy is still the one it
    // was compared with; when another device wrote it meanwhile, that note is fetched and decided again.
    // Signed out, a refused upload (no "__source__", the 20 MiB cap) or mayWrite false: nothing is
    // written, the fetch and merge still run. A failing fetch reaches the caller.
    // A trashed note the cloud still holds comes back as the newer of the two copies; when that is the
    // trashed one, it is written like a live note. Everything is read and written under account's uid; a
    // refusal of its check ends the sync and reaches the caller.
    [[nodiscard]] QCoro::Task<SyncResult> syncNotes(QList<MeetingNote> local,
                                                    QStringList allowedLangs = {QStringLiteral("__source__")},
                                                    bool mayWrite = true, QList<MeetingNote> trashed = {},
                                                    Account account = {});
    // Every cloud note of the user; empty when signed out. A failing query reaches the caller.
    [[nodiscard]] QCoro::Task<QList<MeetingNote>> fetchNotes();
    // Every cloud document of the user's notes, readable or not.
    [[nodiscard]] QCoro::Task<QList<CloudNote>> fetchCloudNotes();
    // Local notes first (a remote copy with a strictly later updatedDate takes a local note's place),
    // then the notes only the cloud has.
    static QList<MeetingNote> mergeNotes(const QList<MeetingNote> &local, const QList<MeetingNote> &remote);
    // The cloud's copy taking the place of a local note: what never leaves this device stays (the audio
    // file, processing state), and so do language versions the cloud has not seen yet; every other
    // field is the cloud's.
    static MeetingNote cloudCopyOver(const MeetingNote &remote, const MeetingNote &local);
    // Deletes users/{uid}/notes/{id}; nothing when signed out; errors reach the caller.
    [[nodiscard]] QCoro::Task<void> deleteNote(QString id);

    // "linux_1765000000000": the platform and the epoch milliseconds.
    static QString deviceId();

private:
    struct NoteWrite
    {
        MeetingNote note;
        std::optional<CloudNote> cloud; // the copy it was compared with; none: the cloud had none
    };
    // Refusal checks and their log lines over the notes an upload would carry.
    static Refusal uploadRefusal(const QList<MeetingNote> &notes, const QStringList &allowedLangs,
                                 const std::optional<QString> &uid, qint64 &estimate);
    // Writes the notes in batches under users/{uid}, each write conditional on its note's compared copy; ids
    // whose copy changed meanwhile go to conflicts; created counts the notes that were not in the cloud before.
    [[nodiscard]] QCoro::Task<void> writeNotes(QList<NoteWrite> writes, QStringList allowedLangs, QString version,
                                               Account account, UploadResult *result, QStringList *conflicts,
                                               int *created);
    [[nodiscard]] QCoro::Task<QList<CloudNote>> fetchCloudNotesOf(std::optional<QString> uid);
    [[nodiscard]] QCoro::Task<std::optional<CloudNote>> fetchCloudNote(QString uid, QString id);
    // users/{uid}/notes; none without a uid.
    static std::optional<QString> notesCollection(const std::optional<QString> &uid);
    // The uid given, or the signed-in user's; none for an empty one.
    std::optional<QString> uidOr(const std::optional<QString> &given) const;
    Collaborators m_with;
};

} // namespace norvel
