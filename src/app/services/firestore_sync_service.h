#pragma once

#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace norvel {

class DocumentStore;

// Moves notes between this device and the signed-in user's users/{uid}/notes in the cloud document
// store. Keeps no state between calls: the uid is asked for at each call.
class FirestoreSyncService
{
public:
    struct Collaborators
    {
        std::function<DocumentStore &()> store;
        std::function<std::optional<QString>()> uid;
        // The running version text; may throw, and the notes then carry an empty app_version.
        std::function<QCoro::Task<QString>()> appVersion;
        // Started, not awaited, after an upload that wrote at least one note.
        std::function<void()> stampVersion;
    };

    // Why an upload wrote nothing on purpose.
    enum class Refusal { None, SignedOut, SourceMissing, OverCap };
    struct UploadResult
    {
        int written = 0;
        int failed = 0; // notes whose write the store refused
        Refusal refusal = Refusal::None;
        qint64 estimate = 0;
    };

    explicit FirestoreSyncService(Collaborators with);

    [[nodiscard]] QCoro::Task<UploadResult> uploadNotes(QList<MeetingNote> notes,
                                                        QStringList allowedLangs = {QStringLiteral("__source__")});
    // Every cloud note of the user; empty when signed out. A failing query reaches the caller.
    [[nodiscard]] QCoro::Task<QList<MeetingNote>> fetchNotes();
    // Local notes first (a remote copy with a strictly later updatedDate takes a local note's place),
    // then the notes only the cloud has.
    static QList<MeetingNote> mergeNotes(const QList<MeetingNote> &local, const QList<MeetingNote> &remote);
    // Deletes users/{uid}/notes/{id}; nothing when signed out; errors reach the caller.
    [[nodiscard]] QCoro::Task<void> deleteNote(QString id);

    // The cloud document of one note, its language maps filtered by allowedLangs.
    static QVariantMap noteDocument(const MeetingNote &note, const QStringList &allowedLangs, const QString &deviceId,
                                    const QString &appVersion);
    // A fetched document's fields as a note; throws when they do not make one.
    static MeetingNote noteFromDocument(const QString &id, QVariantMap fields);
    // "linux_1765000000000": the platform and the epoch milliseconds.
    static QString deviceId();

private:
    std::optional<QString> notesCollection() const;
    Collaborators m_with;
};

} // namespace norvel
