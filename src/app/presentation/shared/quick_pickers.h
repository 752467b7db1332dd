#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace norvel {

class ProviderContainer;

// One-tap setting sheets; each completes when its sheet has closed.
QCoro::Task<void> showThemePicker(QWidget *context, ProviderContainer &container);
QCoro::Task<void> showLanguagePicker(QWidget *context, ProviderContainer &container);
QCoro::Task<void> showAutoStopPicker(QWidget *context, ProviderContainer &container);

} // namespace norvel
