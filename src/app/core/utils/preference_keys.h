#pragma once

#include <QStringList>

namespace norvel::PrefKeys {

// Every key the program stores. The keychain cannot list its entries, so deleteAll works from this list:
// a key missing here would survive a wipe.

// App frame and settings
inline const QString themeMode = QStringLiteral("theme_mode");
inline const QString appUiLanguage = QStringLiteral("app_ui_language");
inline const QString autoStopSeconds = QStringLiteral("auto_stop_seconds");
inline const QString defaultDetailLevel = QStringLiteral("default_detail_level");
inline const QString detailLevelLocked = QStringLiteral("detail_level_locked");
inline const QString summaryLanguage = QStringLiteral("summary_language");
inline const QString recordingLanguage = QStringLiteral("recording_language");
inline const QString playbackSpeed = QStringLiteral("playback_speed_v1");
inline const QString transcriptionMode = QStringLiteral("transcription_mode");
inline const QString cloudAiNudgeDismissed = QStringLiteral("cloud_ai_nudge_dismissed_v1");
inline const QString syncLanguages = QStringLiteral("sync_languages_v1");
inline const QString geminiApiKey = QStringLiteral("gemini_api_key");
inline const QString onboardingSeen = QStringLiteral("onboarding_seen_v2");
inline const QString tutorialMainCompleted = QStringLiteral("tutorial_main_completed");
inline const QString tutorialMemoriesTip = QStringLiteral("tutorial_memories_tip");
inline const QString tutorialNoteDetailTip = QStringLiteral("tutorial_note_detail_tip");
// The folder the user last saved an exported file to.
inline const QString exportSaveFolder = QStringLiteral("export_save_folder");

// Recording, transcription and AI
inline const QString cloudAiConsent = QStringLiteral("cloud_ai_consent_v1");
inline const QString localLlmBackend = QStringLiteral("local_llm_backend");
inline const QString monthlyUsage = QStringLiteral("monthly_usage");
inline const QString crashRecoveryAudio = QStringLiteral("crash_recovery_audio");
inline const QString crashRecoveryDuration = QStringLiteral("crash_recovery_duration");
inline const QString crashRecoveryLiveTranscript = QStringLiteral("crash_recovery_live_transcript");
// When the recording in progress began (ISO-8601 with its offset).
inline const QString crashRecoveryStartedAt = QStringLiteral("crash_recovery_started_at");
// Stopped recordings whose note could not be made, for the next start (a JSON list of path, seconds,
// started_at).
inline const QString crashRecoveryParked = QStringLiteral("crash_recovery_parked");
inline const QString localLlmIosOptIn = QStringLiteral("local_llm_ios_opt_in");

// Cloud account, sync, notices and feedback
inline const QString cloudSyncEnabled = QStringLiteral("cloud_sync_enabled");
inline const QString lastSyncTimestamp = QStringLiteral("last_sync_timestamp");
// Ids of the notes the last successful sync could not upload (a JSON list).
inline const QString notesNotUploaded = QStringLiteral("notes_not_uploaded");
inline const QString pendingBackgroundSync = QStringLiteral("pending_background_sync");
inline const QString lastSignedInUid = QStringLiteral("last_signed_in_uid");
// A wipe of the previous account's notes that failed (JSON: from, to, ids).
inline const QString pendingAccountWipe = QStringLiteral("pending_account_wipe");
inline const QString dismissedNoticeIds = QStringLiteral("dismissed_notice_ids");
inline const QString recordingReminderEnabled = QStringLiteral("recording_reminder_enabled");
inline const QString syncReminderEnabled = QStringLiteral("sync_reminder_enabled");
inline const QString bubblePosition = QStringLiteral("bubble_position_v1");
inline const QString feedbackFirstEligibleAt = QStringLiteral("feedback_first_eligible_at");
inline const QString feedbackLastSubmittedAt = QStringLiteral("feedback_last_submitted_at");
inline const QString feedbackSubmitCount = QStringLiteral("feedback_submit_count");
inline const QString feedbackLastDismissedAt = QStringLiteral("feedback_last_dismissed_at");

// Every key above.
const QStringList &all();

// Kept by wipeOnSignOut, in this order.
const QStringList &deviceLevel();

// The records of whose notes the device holds (the last account, a wipe still owed): they stay with the
// notes when the notes cannot be erased, and are no account's settings.
const QStringList &accountRecords();

} // namespace norvel::PrefKeys
