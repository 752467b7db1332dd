#pragma once

// Every persisted user setting, one notifier per preference key.
#include "config/app_locale_provider.h"
#include "config/auto_stop_notifier.h"
#include "config/cloud_ai_nudge_dismissed_notifier.h"
#include "config/default_detail_level_notifier.h"
#include "config/detail_level_locked_notifier.h"
#include "config/gemini_api_key_notifier.h"
#include "config/playback_speed_notifier.h"
#include "config/recording_language_notifier.h"
#include "config/summary_language_notifier.h"
#include "config/sync_languages_notifier.h"
#include "config/theme_mode_notifier.h"
#include "config/transcription_mode_notifier.h"
