/*
 * Declares awaitable entry points that each open one setting's picker over a context widget's
 * window, taking that setting's binding.
 */
#pragma once

#include "core/theme/theme_mode.h"
#include "core/utils/setting_binding.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace norvel {

// One-tap setting sheets; each completes when its sheet has closed.
[[nodiscard]] QCoro::Task<void> showThemePicker(QWidget *context, SettingBinding<ThemeMode> theme);
[[nodiscard]] QCoro::Task<void> showLanguagePicker(QWidget *context, SettingBinding<QString> locale);
[[nodiscard]] QCoro::Task<void> showAutoStopPicker(QWidget *context, SettingBinding<int> limit);
// This binding holds an optional string, unlike the app language's plain string.
[[nodiscard]] QCoro::Task<void> showSummaryLanguagePicker(QWidget *context,
                                                          SettingBinding<std::optional<QString>> language);

} // namespace norvel
