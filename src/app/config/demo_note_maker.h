#pragma once

#include "config/cloud_providers.h"
#include "config/note_providers.h"
#include "config/recording_language_notifier.h"
#include "core/utils/provider_container.h"
#include "services/demo_note_loader.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace norvel {

// Makes and stores the demo note and answers its id (none when the store gave no note back); a
// failure is thrown with the text the library shows after "Demo failed...: ".
struct DemoNoteMaker
{
    std::function<QCoro::Task<std::optional<QString>>()> create;
};

namespace detail {
[[nodiscard]] inline QCoro::Task<std::optional<QString>> makeDemoNote(ProviderContainer *container)
{
    // The sample in the recording language; automatic detection reads "en" (the loader's rule).
    const QString code = container->read(recordingLanguageProvider).state().code;
    DocumentStore *store = &container->read(documentStoreProvider);
    DemoNoteLoader loader([store]() -> DocumentStore & { return *store; });
    MeetingNote note = co_await loader.load(code);
    const std::optional<MeetingNote> stored
        = co_await container->read(meetingNotesProvider).createNote(std::move(note));
    co_return stored ? stored->id() : std::nullopt;
}
} // namespace detail

inline const Provider<DemoNoteMaker> demoNoteMakerProvider{
    "demoNoteMakerProvider", [](ProviderContainer &c) {
        ProviderContainer *container = &c;
        return std::make_shared<DemoNoteMaker>(DemoNoteMaker{[container] { return detail::makeDemoNote(container); }});
    }};

} // namespace norvel
