// Records through the real state machine until it is killed; the crash-recovery and no-device tests
// start it as a separate process.
//   record_helper whisper|gemini
// Prints "STARTED <path>" once recording, or "FAILED <reason> <message>" and "BREADCRUMB <0|1>".
#include "config/audio_providers.h"
#include "config/recording_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "coro_test.h"
#include "services/audio_service.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace norvel;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool whisper = args.value(1) != QLatin1String("gemini");
    QTextStream out(stdout);

    ProviderContainer container;
    test::runTask(container.read(transcriptionModeProvider)
                      .set(whisper ? TranscriptionMode::whisper : TranscriptionMode::gemini));
    auto &recording = container.read(recordingStateProvider);
    test::runTask(recording.startRecording());
    if (recording.lastError()) {
        out << "FAILED " << int(*recording.lastFailure()) << ' ' << *recording.lastError() << Qt::endl;
        const auto crumb = test::runTask(secureStorage().read(PrefKeys::crashRecoveryAudio));
        out << "BREADCRUMB " << (crumb ? 1 : 0) << Qt::endl;
        return 2;
    }
    out << "STARTED " << container.read(audioServiceProvider).currentPath().value_or(QString()) << Qt::endl;
    return app.exec();
}
