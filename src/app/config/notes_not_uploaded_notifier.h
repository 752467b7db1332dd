#pragma once

#include "core/utils/stored_setting_notifier.h"

#include <QStringList>

namespace norvel {

// The ids of the notes the last successful sync left out (too large for one cloud document): they are
// not backed up, whatever the last-sync time says.
class NotesNotUploadedNotifier final : public StoredSettingNotifier<QStringList>
{
public:
    NotesNotUploadedNotifier();
    [[nodiscard]] QCoro::Task<void> update(QStringList ids);
};

} // namespace norvel
