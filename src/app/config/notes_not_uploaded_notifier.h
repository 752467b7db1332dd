#pragma once

#include "core/utils/date_time.h"
#include "core/utils/stored_setting_notifier.h"
#include "data/models/meeting_note.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

namespace norvel {

// The ids of notes on this device the cloud does not hold, whatever the last-sync time says: those the
// last successful sync left out (too large for one cloud document, or newer here while the upload was
// refused or the copy outdated), those in the trash it found missing from the cloud, and those whose
// cloud copy was deleted since. Restoring a note from the trash leaves its dates alone, so only this
// list tells that it is not backed up.
class NotesNotUploadedNotifier final : public StoredSettingNotifier<QStringList>
{
public:
    NotesNotUploadedNotifier();
    [[nodiscard]] QCoro::Task<void> update(QStringList ids);
    // Adds these ids once the stored list has loaded (so the late load cannot drop them). Only ids of notes
    // still on this device are kept, added or already listed; the list is stored once, and only when it
    // changed.
    [[nodiscard]] QCoro::Task<void> add(QStringList ids, std::function<bool(const QString &id)> stillHere);
    // The ids added since this time: a sync that started before may have seen their cloud copies.
    QStringList addedSince(const DateTime &time) const;

    // Whether the cloud holds the note as it is here: not device-only, something to upload, not left
    // out, and unchanged since lastSync read the notes.
    static bool isBackedUp(const MeetingNote &note, const std::optional<DateTime> &lastSync,
                           const QStringList &notUploaded);
    // The notes among these, live or in the trash as they are, that are not backed up; every one when
    // there was no sync.
    static int countNotBackedUp(const QList<MeetingNote> &notes, const std::optional<DateTime> &lastSync,
                                const QStringList &notUploaded);
    // The live notes among these that are not backed up.
    static int countAtRisk(const QList<MeetingNote> &notes, const std::optional<DateTime> &lastSync,
                           const QStringList &notUploaded);

private:
    QHash<QString, qint64> m_addedAtUs;
};

} // namespace norvel
