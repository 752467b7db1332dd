#include "services/local_data_reset_service.h"

#include "core/utils/atomic_file.h"
#include "core/utils/last_account_file.h"
#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/recording_file.h"
#include "core/utils/secure_storage.h"
#include "data/repositories/meeting_note_repository.h"
#include "services/telemetry_service.h"
#include "services/usage_service.h"

#include <QSet>

namespace norvel {

namespace {
QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

QCoro::Task<bool> LocalDataResetService::wipe(Targets targets)
{
    const Outcome outcome = co_await wipeInternal(std::move(targets));
    co_return outcome.notesErased;
}

QCoro::Task<LocalDataResetService::Outcome> LocalDataResetService::wipeFromWidgetRef(Targets targets)
{
    return wipeInternal(std::move(targets));
}

QCoro::Task<LocalDataResetService::Outcome> LocalDataResetService::wipeInternal(Targets t)
{
    logLine(QStringLiteral("[LocalDataReset] start wipe"));
    const LifeToken::Watch alive = m_life.watch();
    Outcome outcome;

    QList<MeetingNote> erased;
    QSet<QString> stillPlayed; // a recording a kept note still plays stays
    try {
        MeetingNoteRepository &repo = t.notes();
        co_await repo.pendingSave();
        // The note file goes first: while it stays, the notes, their recordings and their jobs stay too.
        erased = co_await repo.wipeAll(t.onlyNotes);
        for (const MeetingNote &n : repo.listAll() + repo.listDeleted()) {
            if (n.localAudioPath())
                stillPlayed.insert(*n.localAudioPath());
        }
        outcome.notesErased = true;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[LocalDataReset] repo wipe failed: ") + errorText(e));
        // Going on would delete the last account's uid while its notes stay on disk: the next account
        // would take them for its own and upload them.
        logLine(QStringLiteral("[LocalDataReset] stopped: the notes are still on this device"));
        if (!t.settingsEvenIfNotesStay)
            co_return outcome;
    }

    if (outcome.notesErased) {
        // No job of the old account may write into a note now that its notes are gone; a job that writes
        // meanwhile finds none.
        try {
            if (t.onlyNotes && t.cancelJobsOf) {
                for (const QString &id : std::as_const(*t.onlyNotes))
                    t.cancelJobsOf(id);
            } else if (t.cancelAllJobs) {
                t.cancelAllJobs();
            }
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[LocalDataReset] job cancel failed: ") + errorText(e));
        }

        for (const MeetingNote &n : std::as_const(erased)) {
            if (!n.localAudioPath() || stillPlayed.contains(*n.localAudioPath()))
                continue;
            stillPlayed.insert(*n.localAudioPath());
            const auto r = RecordingFile::remove(*n.localAudioPath(), QStringLiteral("[LocalDataReset] "));
            if (r.outcome == RecordingFile::Removal::Failed) {
                logLine(
                    QStringLiteral("[LocalDataReset] Could not delete audio %1: %2").arg(*n.localAudioPath(), r.error));
                outcome.left.append(*n.localAudioPath());
            }
        }
    }

    // Every preference but the device-level settings, unless they are the signed-in account's.
    // The notes that stay keep the record of whose they are.
    const QStringList recordOfTheNotes = outcome.notesErased ? QStringList() : PrefKeys::accountRecords();
    try {
        if (t.keepPreferences)
            co_await secureStorage().removeLeftOver();
        else
            co_await secureStorage().wipeOnSignOut(recordOfTheNotes);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[LocalDataReset] secure_storage wipe failed: ") + errorText(e));
    }
    if (outcome.notesErased) {
        try {
            LastAccountFile::remove();
        } catch (const FileWriteException &e) {
            logLine(QStringLiteral("[LocalDataReset] last account record wipe failed: ") + errorText(e));
        }
    }

    // The services below go with the container; a wipe that outlives it ends here.
    if (!alive)
        co_return outcome;
    // The event logs were written while this account used the device: the next account must not upload them.
    m_telemetry.deleteLogs();

    // Account-bound state held in memory: the old account's AI key, consent and usage counters must not
    // carry over. Each reset is guarded on its own so one failure does not keep the others.
    if (!t.keepPreferences) {
        try {
            co_await m_usage.reset();
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[LocalDataReset] usage reset failed: ") + errorText(e));
        }
        try {
            if (t.resetAiKey)
                co_await t.resetAiKey();
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[LocalDataReset] AI key reset failed: ") + errorText(e));
        }
        try {
            if (t.resetConsent)
                co_await t.resetConsent();
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[LocalDataReset] consent reset failed: ") + errorText(e));
        }
        try {
            if (t.cancelReminders)
                co_await t.cancelReminders();
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[LocalDataReset] reminder cancel failed: ") + errorText(e));
        }
    }

    // A damaged note file kept aside holds the account's whole transcripts. Looked for last: cancelling
    // the reminders may have kept their damaged file aside just now.
    const QStringList copies = t.keptAsideCopies && outcome.notesErased ? t.keptAsideCopies() : QStringList();
    for (const QString &copy : copies) {
        try {
            AtomicFile::remove(copy);
        } catch (const FileWriteException &e) {
            logLine(QStringLiteral("[LocalDataReset] ") + errorText(e));
            outcome.left.append(copy);
        }
    }

    try {
        if (t.rebuildLists)
            t.rebuildLists();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[LocalDataReset] provider invalidate failed: ") + errorText(e));
    }

    logLine(QStringLiteral("[LocalDataReset] done"));
    co_return outcome;
}

} // namespace norvel
