#pragma once

#include "config/audio_player_factory.h"
#include "config/auth_providers.h"
#include "config/note_providers.h"
#include "core/utils/app_paths.h"
#include "core/utils/date_time.h"
#include "coro_test.h"
#include "fake_audio_player.h"
#include "memory_secure_store.h"
#include "presentation/memories/note_detail_controller.h"
#include "processing_harness.h"
#include "scripted_detail_ui.h"

#include <QDir>
#include <QPointer>

namespace norvel::test {

// A private home with the real note store and job runner over scripted job services, a chosen sign-in
// state, an in-memory keychain and fake audio players.
struct DetailFixture
{
    MemorySecureStoreGuard keychain;
    ProcessingHarness harness;
    std::shared_ptr<AuthStateNotifier> auth = std::make_shared<AuthStateNotifier>(std::nullopt);
    QList<QPointer<FakeAudioPlayer>> players;

    DetailFixture()
    {
        harness.container.overrideWith(authStateProvider, [a = auth](ProviderContainer &) { return a; });
        harness.container.overrideWith(audioPlayerFactoryProvider, [this](ProviderContainer &) {
            return std::make_shared<AudioPlayerFactory>(AudioPlayerFactory{[this] {
                auto p = std::make_unique<FakeAudioPlayer>();
                players.append(p.get());
                return std::unique_ptr<AudioPlayer>(std::move(p));
            }});
        });
    }

    ProviderContainer &container() { return harness.container; }
    void signIn() { auth->setState(CloudUser{QStringLiteral("user-1"), std::nullopt, std::nullopt, std::nullopt}); }

    // Stores a finished note and returns its id.
    QString addNote(MeetingNote note)
    {
        const auto created = runTask(container().read(meetingNotesProvider).createNote(note));
        return created && created->id() ? *created->id() : QString();
    }
    std::optional<MeetingNote> note(const QString &id) { return harness.note(id); }

    // A recording file in the recordings folder (a WAV of `seconds`, or any bytes under the given name).
    QString recording(const QString &name = QStringLiteral("recording_1700000000000.wav"), double seconds = 1.0)
    {
        const QString dir = AppPaths::documentsDir();
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(name);
        ProcessingHarness::writeWav(path, seconds, [](double) { return true; });
        return path;
    }
};

} // namespace norvel::test
