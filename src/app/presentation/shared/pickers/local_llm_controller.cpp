/*
 * Gathers the back-end setting, the device capability probe and the UI language into one changed
 * signal and keeps the chip and the picker current from it. attach parents a new controller to the
 * chip, so it is destroyed with it. bindChip and bindPicker each connect a refresh to changed and
 * run it once at once. onDeviceLook resolves auto through the service only after capabilities are
 * known.
 */
#include "presentation/shared/pickers/local_llm_controller.h"

#include "config/local_llm_backend_notifier.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/pickers/local_llm_chip.h"
#include "presentation/shared/pickers/local_llm_picker.h"

namespace norvel {

LocalLLMController::LocalLLMController(LocalLLMCollaborators with, QObject *parent)
    : QObject(parent), m_with(std::move(with))
{
    // Any of the three notifiers re-emits changed, so the bound widgets redraw on a new choice, a
    // probe result or a language switch, which re-translates the chip's label.
    connect(&m_with.backend(), &NotifierBase::changed, this, &LocalLLMController::changed);
    connect(&m_with.capabilities(), &NotifierBase::changed, this, &LocalLLMController::changed);
    connect(&m_with.locale(), &NotifierBase::changed, this, &LocalLLMController::changed);
}

LocalLLMController *LocalLLMController::attach(LocalLLMChip *chip, LocalLLMCollaborators with)
{
    auto *controller = new LocalLLMController(std::move(with), chip);
    controller->bindChip(chip);
    return controller;
}

LocalLLMBackend LocalLLMController::choice() const
{
    return m_with.backend().state();
}

std::optional<LocalLLMCapabilities> LocalLLMController::capabilities() const
{
    return m_with.capabilities().state();
}

bool LocalLLMController::onDeviceLook() const
{
    LocalLLMBackend effective = choice();
    // Before the probe reports, auto stays unresolved and so never gets the on-device look.
    if (effective == LocalLLMBackend::auto_ && capabilities())
        effective = m_with.service().resolveAuto();
    return effective == LocalLLMBackend::geminiNano;
}

QCoro::Task<void> LocalLLMController::choose(LocalLLMBackend backend)
{
    return m_with.backend().set(backend);
}

void LocalLLMController::bindChip(LocalLLMChip *chip)
{
    // The chip is the connection's context, so the refresh stops once the chip is destroyed.
    const auto show = [this, chip] { chip->setChoice(choice(), onDeviceLook()); };
    connect(this, &LocalLLMController::changed, chip, show);
    connect(chip, &QAbstractButton::clicked, this, [this, chip] { unawaited(showPicker(chip)); });
    // Applies the current state now, since changed fires only on later updates.
    show();
}

void LocalLLMController::bindPicker(LocalLLMPicker *picker)
{
    const auto show = [this, picker] { picker->setState(choice(), capabilities()); };
    connect(this, &LocalLLMController::changed, picker, show);
    show();
}

QCoro::Task<void> LocalLLMController::showPicker(QWidget *context)
{
    BottomSheetOptions options;
    options.scrollControlled = true; // may grow past half the window
    // The sheet may outlive the chip that opened it: the choice goes to the setting itself.
    auto *content = new LocalLLMPicker([backend = m_with.backend](LocalLLMBackend b) { return backend().set(b); });
    // Keeps the picker's selection and disabled rows current while the sheet is open.
    bindPicker(content);
    // Completes only once the sheet has closed.
    co_await BottomSheet::show(context, content, options);
}

} // namespace norvel
