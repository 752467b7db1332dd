/*
 * Tests the whisper.cpp-backed engine's cancellation, model release and input checks, using a
 * generated model and synthetic WAV files. A call observer installed in init counts entries into
 * whisper.cpp and records whether a call is inside it right now. Tests use that to time a stop or
 * engine destruction and to check how many calls actually reached the library. Results come back
 * as QFutures, and the helpers turn each one into its error text or into whether it ended as a
 * cancellation. The whole case is skipped when whisper.cpp is not built in.
 */
#include "services/processing_exceptions.h"
#include "services/whisper_engine.h"
#include "whisper_test_model.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace norvel;
using namespace norvel::test;

namespace {

// Waits for the call, then rethrows any stored exception through result(). A success returns an
// empty string.
QString errorOf(QFuture<QString> future)
{
    try {
        future.waitForFinished();
        future.result();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A cancel travels as its own type, so the job lets it pass on instead of counting a failed chunk.
bool endedAsCancel(QFuture<QString> future)
{
    try {
        future.waitForFinished();
        future.result();
    } catch (const ProcessingCancelledException &) {
        return true;
    } catch (const std::exception &) { }
    return false;
}

} // namespace

class WhisperEngineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Written from the engine's worker thread through the observer and read from the test thread,
    // hence atomic.
    std::atomic<int> m_calls{0};
    std::atomic<bool> m_inside{false};

    WhisperEngine::Request request(const QString &wav, std::stop_token stop = {})
    {
        WhisperEngine::Request r;
        r.modelPath = generatedWhisperModel();
        r.wavPath = wav;
        r.language = QStringLiteral("en");
        r.stop = std::move(stop);
        // One thread keeps each run on a single worker.
        r.threads = 1;
        return r;
    }

    QString wav(const QString &name, double seconds, int rate = 16000, int channels = 1, int bits = 16)
    {
        const QString path = m_dir.filePath(name);
        writeTestWav(path, seconds, rate, channels, bits);
        return path;
    }

    // Blocks until whisper.cpp is inside a call.
    bool waitUntilInside()
    {
        QElapsedTimer clock;
        clock.start();
        // Polls every 2 ms for up to 60 s and returns whether a call got inside in time.
        while (!m_inside && clock.elapsed() < 60000)
            QThread::msleep(2);
        return m_inside;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!WhisperEngine::available())
            QSKIP("built without whisper.cpp");
        // Builds the model before any test starts a call.
        generatedWhisperModel();
    }

    void init()
    {
        m_calls = 0;
        m_inside = false;
        // The observer runs on entry and exit of each whisper.cpp call. Only entries are counted,
        // and m_inside follows the latest one.
        WhisperEngine::setCallObserverForTesting([this](bool entering, const QString &) {
            if (entering)
                ++m_calls;
            m_inside = entering;
        });
    }

    // Removes the observer so no callback outlives this test's object state.
    void cleanup() { WhisperEngine::setCallObserverForTesting({}); }

    void stopAbortsTheRunningAndTheWaitingCall()
    {
        WhisperEngine engine;
        std::stop_source stop;
        // Three 30 s windows: still running when the stop arrives.
        const QString longWav = wav(QStringLiteral("long.wav"), 90.0);
        // Both calls share one stop source. The second queues behind the first on the same engine.
        auto running = engine.transcribe(request(longWav, stop.get_token()));
        auto waiting = engine.transcribe(request(longWav, stop.get_token()));
        QVERIFY(waitUntilInside());
        // Stopping only after the first call is inside whisper.cpp exercises aborting a call in
        // progress, not just a queued one.
        stop.request_stop();

        QCOMPARE(errorOf(running), QStringLiteral("Transcription cancelled"));
        QCOMPARE(errorOf(waiting), QStringLiteral("Transcription cancelled"));
        QVERIFY(endedAsCancel(running));
        QVERIFY(endedAsCancel(waiting));
        // The waiting call never reached whisper.cpp.
        QCOMPARE(m_calls.load(), 1);
    }

    void destroyingTheEngineAbortsItsCalls()
    {
        auto engine = std::make_unique<WhisperEngine>();
        const QString longWav = wav(QStringLiteral("long.wav"), 90.0);
        auto running = engine->transcribe(request(longWav));
        auto waiting = engine->transcribe(request(longWav));
        QVERIFY(waitUntilInside());
        // Destroying the engine must end both calls with a cancel, even though neither request
        // carries a stop token.
        engine.reset();

        QCOMPARE(errorOf(running), QStringLiteral("Transcription cancelled"));
        QCOMPARE(errorOf(waiting), QStringLiteral("Transcription cancelled"));
        QVERIFY(endedAsCancel(running));
        QVERIFY(endedAsCancel(waiting));
    }

    void releasedModelIsFreedOnlyAfterTheRunningCall()
    {
        WhisperEngine engine;
        const QString clip = wav(QStringLiteral("clip.wav"), 1.0);
        auto first = engine.transcribe(request(clip));
        // The release comes while the first call may still be running. Both calls still succeed,
        // and the second enters whisper.cpp as well.
        engine.releaseModel();
        auto second = engine.transcribe(request(clip));

        QCOMPARE(errorOf(first), QString());
        QCOMPARE(errorOf(second), QString());
        QCOMPARE(m_calls.load(), 2);
    }

    void unreadableAudioIsRejectedClearly_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("message");
        // Rows with empty content are generated with the given rate, channels and bits. The rest
        // are written as raw bytes.
        QTest::newRow("44.1 kHz") << QByteArray() << 44100 << 1 << 16 << "16 kHz mono 16-bit PCM is needed";
        QTest::newRow("stereo") << QByteArray() << 16000 << 2 << 16 << "16 kHz mono 16-bit PCM is needed";
        QTest::newRow("8-bit") << QByteArray() << 16000 << 1 << 8 << "16 kHz mono 16-bit PCM is needed";
        QTest::newRow("not a WAV") << QByteArray("ID3\x03\x00 an mp3", 14) << 0 << 0 << 0 << "Not a RIFF/WAVE file";
        QTest::newRow("no format chunk") << QByteArray("RIFF\xff\xff\xff\x7fWAVEdata\xff\xff\xff\x7f", 20) << 0 << 0
                                         << 0 << "Malformed WAV";
        QTest::newRow("chunk past the end")
            << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt \xff\xff\xff\x7f\x01\x00", 22) << 0 << 0 << 0 << "Malformed WAV";
        QTest::newRow("no data chunk") << QByteArray(
            "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x80\x3e\x00\x00"
            "\x00\x7d\x00\x00\x02\x00\x10\x00",
            36) << 0 << 0 << 0 << "Malformed WAV";
    }

    void unreadableAudioIsRejectedClearly()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(QString, message);
        QString path;
        if (content.isEmpty()) {
            // Half a second in the row's format.
            path = wav(QStringLiteral("odd.wav"), 0.5, rate, channels, bits);
        } else {
            path = m_dir.filePath(QStringLiteral("odd.wav"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        WhisperEngine engine;
        const auto call = engine.transcribe(request(path));
        const QString error = errorOf(call);
        QVERIFY2(error.contains(message), qPrintable(error));
        // A format error is an ordinary failure, not a cancel.
        QVERIFY(!endedAsCancel(call));
        // Rejection happens before any call reaches whisper.cpp.
        QCOMPARE(m_calls.load(), 0);
    }
};

QTEST_GUILESS_MAIN(WhisperEngineTest)
#include "whisper_engine_test.moc"
