#pragma once

#include "core/utils/date_time.h"
#include "core/utils/stored_setting_notifier.h"
#include "data/models/meeting_note.h"

#include <QStringList>

#include <optional>

namespace norvel {

// The ids of the notes the last successful sync left out (too large for one cloud document, or newer
// here while the upload was refused or the copy outdated): they are not backed up, whatever the
// last-sync time says.
class NotesNotUploadedNotifier final : public StoredSettingNotifier<QStringList>
{
public:
    NotesNotUploadedNotifier();
    [[nodiscard]] QCoro::Task<void> update(QStringList ids);

    // Live notes not in the cloud: changed after lastSync (when that sync read the notes), left out by
    // it, or never uploadable (device-only, nothing to upload); every note when there was no sync.
    static int countAtRisk(const QList<MeetingNote> &notes, const std::optional<DateTime> &lastSync,
                           const QStringList &notUploaded);
};

} // namespace norvel
