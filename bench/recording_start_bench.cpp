// From the tap on the microphone to the first samples of the recording, when the session and its timer
// begin, on the default input. Run it under scripts/test-env.sh for the test environment's virtual
// microphone. The first start of a process also opens its connection to the sound server; the later ones
// show what every further start costs.
#include "config/recording_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "coro_test.h"
#include "machine_load.h"
#include "memory_secure_store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace norvel;
using namespace norvel::test;

namespace {
constexpr int kStarts = 6;
constexpr int kRecordMs = 1000;
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("NORVEL_HOME_OVERRIDE", home.path().toUtf8());
    MemorySecureStoreGuard keychain;
    ProviderContainer container;
    runTask(container.read(transcriptionModeProvider).set(TranscriptionMode::whisper));
    RecordingNotifier &recorder = container.read(recordingStateProvider);
    std::printf("load average: %s\n", bench::loadAverage().constData());

    QList<double> later;
    for (int i = 1; i <= kStarts; ++i) {
        QElapsedTimer tap;
        tap.start();
        runTask(recorder.startRecording());
        const double ms = tap.nsecsElapsed() / 1e6;
        if (!recorder.state().recording) {
            std::fprintf(stderr, "the start failed: %s\n", qPrintable(recorder.lastError().value_or(QString())));
            return 1;
        }
        std::printf("start %d: tap to first sample %7.1f ms%s\n", i, ms, i == 1 ? " (first in the process)" : "");
        if (i > 1)
            later.append(ms);
        runTask(QCoro::sleepFor(std::chrono::milliseconds(kRecordMs)));
        runTask(recorder.stopRecording());
        recorder.reset();
    }
    std::sort(later.begin(), later.end());
    std::printf("later starts: median %.1f ms, slowest %.1f ms\n", later[later.size() / 2], later.last());
    return 0;
}
