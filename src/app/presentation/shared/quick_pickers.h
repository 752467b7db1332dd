#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace norvel {

class ProviderContainer;

// One-tap setting sheets; each completes when its sheet has closed.
[[nodiscard]] QCoro::Task<void> showThemePicker(QWidget *context, ProviderContainer &container);
[[nodiscard]] QCoro::Task<void> showLanguagePicker(QWidget *context, ProviderContainer &container);
[[nodiscard]] QCoro::Task<void> showAutoStopPicker(QWidget *context, ProviderContainer &container);
[[nodiscard]] QCoro::Task<void> showSummaryLanguagePicker(QWidget *context, ProviderContainer &container);

} // namespace norvel
