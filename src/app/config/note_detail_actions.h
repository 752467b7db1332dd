#pragma once

#include "config/sync_languages_notifier.h"
#include "config/sync_outcome_text.h"
#include "config/sync_providers.h"
#include "core/utils/provider_container.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace norvel {

// Work the note detail screen hands to other parts of the program; tests replace it.
struct NoteDetailActions
{
    // Runs a cloud sync of the signed-in account; the error text on failure, nothing on success.
    std::function<QCoro::Task<std::optional<QString>>()> sync;
};

namespace detail {
// A sync of every note with the stored sync languages, through the one coordinator.
[[nodiscard]] inline QCoro::Task<std::optional<QString>> syncFromNoteDetail(ProviderContainer *container)
{
    SyncCoordinator::Request request;
    request.allowedLangs = container->read(syncLanguagesProvider).state();
    const SyncCoordinator::Outcome outcome = co_await container->read(syncCoordinatorProvider).sync(request);
    co_return SyncOutcomeText::failureReason(outcome);
}
} // namespace detail

inline const Provider<NoteDetailActions> noteDetailActionsProvider{
    "noteDetailActionsProvider", [](ProviderContainer &c) {
        ProviderContainer *container = &c;
        return std::make_shared<NoteDetailActions>(
            NoteDetailActions{[container] { return detail::syncFromNoteDetail(container); }});
    }};

} // namespace norvel
