// On-device transcription: our WhisperService::transcribe against whisper.cpp's own command-line example,
// both built from the same sources with the same options, on the same model (random weights, the base
// model's shapes) and the same 60 s WAV, with the same decoding settings (greedy, best of 5, temperature
// fallback on, no timestamps, split on word, one processor, the same thread count).
//
// Ours is timed like the example: a fresh service each run, so the model load is included.
//
//   cmake --build build --target whisper_cli whisper_bench
//   build/bench/whisper_bench [--runs N] [--threads N] [--seconds S]
//
// Prints both times, their ratio (goal: within 5 %) and the real-time factor (processing time / audio).

#include "coro_test.h"
#include "services/whisper_engine.h"
#include "services/whisper_service.h"
#include "whisper_test_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace norvel;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 3;
    int threads = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    double seconds = 60.0;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--threads"))
            threads = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--seconds"))
            seconds = std::max(1.0, args[i + 1].toDouble());
    }
    if (!WhisperEngine::available()) {
        std::puts("whisper_bench: built without whisper.cpp");
        return 1;
    }
    const QString cli = QStringLiteral(NORVEL_BINARY_DIR "/whisper-cli");
    if (!QFileInfo::exists(cli)) {
        std::puts("whisper_bench: build whisper.cpp's example first: cmake --build build --target whisper_cli");
        return 1;
    }

    QTemporaryDir home;
    qputenv("NORVEL_HOME_OVERRIDE", home.path().toUtf8());
    std::printf("generating the model (base shapes, random weights)...\n");
    const QString model = test::generatedWhisperModel(QStringLiteral("base"));
    if (!QFile::link(model, WhisperService::modelFilePath())) {
        std::puts("whisper_bench: cannot link the model into the library folder");
        return 1;
    }
    const QString wav = home.filePath(QStringLiteral("speech.wav"));
    test::writeTestWav(wav, seconds);
    std::printf("model %s, %.0f s of audio, %d threads, %d runs\n", qPrintable(model), seconds, threads, runs);

    std::vector<double> cliMs, oursMs;
    for (int run = 0; run < runs; ++run) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(cli,
                {QStringLiteral("-m"), model, QStringLiteral("-f"), wav, QStringLiteral("-t"), QString::number(threads),
                 QStringLiteral("-p"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("en"),
                 QStringLiteral("-bs"), QStringLiteral("1"), QStringLiteral("-bo"), QStringLiteral("5"),
                 QStringLiteral("-nt"), QStringLiteral("-sow"), QStringLiteral("-np")});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::printf("whisper-cli failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        cliMs.push_back(double(t.elapsed()));

        WhisperService::Options options;
        options.threads = threads;
        WhisperService service(options);
        t.restart();
        const QString text = test::runTask(service.transcribe(wav, QStringLiteral("en")), 3600 * 1000);
        oursMs.push_back(double(t.elapsed()));
        std::printf("run %d: whisper-cli %.0f ms, ours %.0f ms (%lld chars)\n", run + 1, cliMs.back(), oursMs.back(),
                    qint64(text.size()));
    }

    const double cliMedian = median(cliMs);
    const double oursMedian = median(oursMs);
    std::printf("\nwhisper-cli (median)        %9.0f ms\n", cliMedian);
    std::printf("WhisperService (median)     %9.0f ms\n", oursMedian);
    std::printf("ratio ours / whisper-cli    %9.3f  (goal <= 1.05)\n", oursMedian / cliMedian);
    std::printf("real-time factor (ours)     %9.3f  (%.1fx real time)\n", oursMedian / 1000.0 / seconds,
                seconds * 1000.0 / oursMedian);
    std::printf("real-time factor (cli)      %9.3f  (%.1fx real time)\n", cliMedian / 1000.0 / seconds,
                seconds * 1000.0 / cliMedian);
    return 0;
}
