#pragma once

#include "core/utils/life_token.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace norvel {

class MeetingNoteRepository;
class TelemetryService;
class UsageService;

// Erases one account's local data: its notes with their audio files, the note file and the copies of damaged
// files kept aside, its event logs, and every preference except the device-level settings. Each step is
// guarded and the wipe never throws, but one whose note file stays on disk takes away no note and says so:
// the note list, the recordings, the jobs and the last account's uid stay as they were and still say whose
// notes these are; the preferences stay too unless settingsEvenIfNotesStay.
class LocalDataResetService
{
public:
    // The account-bound state the wipe reaches. Each is called during the wipe, when it is due; an empty
    // one is skipped.
    struct Targets
    {
        // Stops every background job once the notes are gone: none may write into a note after that.
        std::function<void()> cancelAllJobs;
        // Stops the jobs of one note: what a wipe of some notes stops instead.
        std::function<void(const QString &noteId)> cancelJobsOf;
        std::function<MeetingNoteRepository &()> notes;
        // When set, only the notes with these ids go; the others are the signed-in account's and stay.
        std::optional<QSet<QString>> onlyNotes;
        // The preferences, AI key, consent, reminders and usage counters are the signed-in account's: a
        // wipe decided earlier erases the previous account's notes for an account that has used the
        // device since. Only what an earlier wipe could not remove and nobody has set since still goes.
        bool keepPreferences = false;
        // When the notes stay, everything else goes all the same: a previous account's secrets and consent
        // must not serve the next one. The record of whose notes these are stays with them.
        bool settingsEvenIfNotesStay = false;
        // The copies of damaged files kept aside beside the notes: they hold the account's notes too.
        std::function<QStringList()> keptAsideCopies;
        std::function<QCoro::Task<void>()> resetAiKey;
        std::function<QCoro::Task<void>()> resetConsent;
        // Withdraws the reminders the old account switched on: their switches read off after the wipe.
        std::function<QCoro::Task<void>()> cancelReminders;
        // Rebuilds the note list and the usage counters from the emptied stores.
        std::function<void()> rebuildLists;
    };

    struct Outcome
    {
        // False: the note file stays, and with it everything else.
        bool notesErased = false;
        // Files of the erased notes that could not be deleted: recordings, copies kept aside.
        QStringList left;
    };

    LocalDataResetService(TelemetryService &telemetry, UsageService &usage) : m_telemetry(telemetry), m_usage(usage) { }

    // For the cross-account wipe guard. False when the notes could not be erased.
    [[nodiscard]] QCoro::Task<bool> wipe(Targets targets);
    // For the account screen's sign-out, which tells what stayed.
    [[nodiscard]] QCoro::Task<Outcome> wipeFromWidgetRef(Targets targets);

private:
    TelemetryService &m_telemetry;
    UsageService &m_usage;
    LifeToken m_life;
    [[nodiscard]] QCoro::Task<Outcome> wipeInternal(Targets targets);
};

} // namespace norvel
