/*
 * Builds three key lists, each once on its first call as a function-local static, from the
 * header's constants. all() names every stored key for a full wipe, deviceLevel() the settings a
 * sign-out wipe keeps, and accountRecords() the two records about whose notes the device holds.
 */
#include "core/utils/preference_keys.h"

namespace norvel::PrefKeys {

const QStringList &all()
{
    // Holds all 40 constants of the header in header order. A key added to the header must be
    // added here too, or a wipe leaves it behind.
    static const QStringList keys = {
        themeMode,
        appUiLanguage,
        autoStopSeconds,
        defaultDetailLevel,
        detailLevelLocked,
        summaryLanguage,
        recordingLanguage,
        playbackSpeed,
        transcriptionMode,
        cloudAiNudgeDismissed,
        syncLanguages,
        geminiApiKey,
        onboardingSeen,
        tutorialMainCompleted,
        tutorialMemoriesTip,
        tutorialNoteDetailTip,
        exportSaveFolder,
        cloudAiConsent,
        localLlmBackend,
        monthlyUsage,
        crashRecoveryAudio,
        crashRecoveryDuration,
        crashRecoveryLiveTranscript,
        crashRecoveryStartedAt,
        crashRecoveryParked,
        localLlmIosOptIn,
        cloudSyncEnabled,
        lastSyncTimestamp,
        notesNotUploaded,
        pendingBackgroundSync,
        lastSignedInUid,
        pendingAccountWipe,
        dismissedNoticeIds,
        recordingReminderEnabled,
        syncReminderEnabled,
        bubblePosition,
        feedbackFirstEligibleAt,
        feedbackLastSubmittedAt,
        feedbackSubmitCount,
        feedbackLastDismissedAt,
    };
    return keys;
}

const QStringList &deviceLevel()
{
    // Eleven keys, all of them also in all(); playbackSpeed, syncLanguages and the tutorial flags
    // are not among them.
    static const QStringList keys = {
        themeMode,         appUiLanguage,     recordingLanguage,     summaryLanguage,
        transcriptionMode, detailLevelLocked, defaultDetailLevel,    localLlmBackend,
        localLlmIosOptIn,  autoStopSeconds,   cloudAiNudgeDismissed,
    };
    return keys;
}

const QStringList &accountRecords()
{
    // Both keys are also in all(), so a full wipe still removes them.
    static const QStringList keys = {lastSignedInUid, pendingAccountWipe};
    return keys;
}

} // namespace norvel::PrefKeys
