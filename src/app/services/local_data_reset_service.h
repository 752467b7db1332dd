#pragma once

#include <QCoro/QCoroTask>

namespace norvel {

class MeetingNoteRepository;
class ProviderContainer;

// Erases one account's local data: its notes with their audio files, the note file, and every
// preference except the device-level settings. Each step is guarded; the wipe never fails.
class LocalDataResetService
{
public:
    static LocalDataResetService &instance();

    // For the cross-account wipe guard.
    QCoro::Task<void> wipe(ProviderContainer &container);
    // For the account screen's sign-out (a view's reference into the same container).
    QCoro::Task<void> wipeFromWidgetRef(ProviderContainer &container);

private:
    LocalDataResetService() = default;
    QCoro::Task<void> wipeInternal(ProviderContainer &container);
};

} // namespace norvel
