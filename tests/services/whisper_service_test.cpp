/*
 * Qt Test suite for WhisperService. Before each test, init builds a fresh ModelServerFixture,
 * which serves scripted HTTP responses by path and supplies a home directory. Download tests
 * script redirects, errors, HTML pages, cut or stalled bodies, hangs and refusals. They then check
 * the service's state, progress, error text, log lines and the sequence of setOnStateChanged
 * notifications, and that neither the model file nor its ".part" file survives a failure.
 * Transcription tests skip without whisper.cpp, copy a generated model into place so no request is
 * made, and watch engine entries through the call observer. Every coroutine is driven to
 * completion with runTask.
 */
#include "core/utils/app_paths.h"
#include "core/utils/deployment.h"
#include "coro_test.h"
#include "log_capture.h"
#include "model_server_fixture.h"
#include "services/processing_exceptions.h"
#include "services/whisper_engine.h"
#include "services/whisper_service.h"
#include "whisper_test_model.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <random>

using namespace norvel;
using namespace norvel::test;
using Response = HttpResponse;
// Registers HttpResponse with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(norvel::test::HttpResponse)

namespace {

// A body that passes the magic check: "lmgg" and then random bytes.
QByteArray modelBody(int size)
{
    // A fixed seed of 42 makes every body of a given size byte-for-byte the same, and bytes are
    // appended one at a time, so the result is exactly `size` bytes long. For example, 12345 gives
    // 4 magic bytes plus 12341 random ones. A size below 4 still yields the 4 magic bytes.
    QByteArray body("lmgg");
    std::mt19937 rng(42);
    while (body.size() < size)
        body.append(char(rng() & 0xFF));
    return body;
}

// Only the body and content type are set; every other Response field keeps its default.
Response okResponse(const QByteArray &body)
{
    Response r;
    r.body = body;
    r.contentType = "application/octet-stream";
    return r;
}

// A snapshot taken inside the state-changed callback, so a test can check the whole sequence of
// states and progress values rather than only the final one.
struct Notification
{
    WhisperDownloadState state;
    double progress;
};

} // namespace

class WhisperServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModelServerFixture> m_env;

    // partPath is the download's temporary file; tests expect it gone after success, failure or a
    // fresh service start.
    QString modelPath() const { return WhisperService::modelFilePath(); }
    QString partPath() const { return modelPath() + QStringLiteral(".part"); }

    // Short timeouts keep the stall and timeout cases fast: 1.5 s to connect and 0.4 s without new
    // bytes.
    static WhisperService::Options fastOptions()
    {
        WhisperService::Options o;
        o.connectTimeoutMs = 1500;
        o.stallTimeoutMs = 400;
        // The test model is tiny: more threads only add waiting, and tests run side by side.
        o.threads = 1;
        return o;
    }

    // Places a real model at the service's path, so transcription finds it on disk and never
    // contacts the server.
    void installModel() { QVERIFY(QFile::copy(generatedWhisperModel(), modelPath())); }

    // Writes a test WAV into the fixture's home; the defaults are 16 kHz mono 16-bit.
    QString wav(const QString &name, double seconds, int rate = 16000, int channels = 1, int bits = 16)
    {
        const QString path = m_env->home.filePath(name);
        writeTestWav(path, seconds, rate, channels, bits);
        return path;
    }

private Q_SLOTS:
    void init() { m_env = std::make_unique<ModelServerFixture>(); }

    // The observer is cleared before the fixture goes, because the observer lambdas capture locals
    // of the finished test by reference.
    void cleanup()
    {
        WhisperEngine::setCallObserverForTesting({});
        m_env.reset();
    }

    // ---- download ----

    void presentModelIsNotFetchedAgain()
    {
        // With a model file already on disk, downloadModel reports success without any request and
        // emits a single notification: downloaded at 1.0.
        QFile f(modelPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(modelBody(1000));
        f.close();
        WhisperService service(fastOptions());
        QList<Notification> seen;
        service.setOnStateChanged([&] { seen.append({service.state(), service.progress()}); });

        QVERIFY(runTask(service.downloadModel()));
        QVERIFY(m_env->server.requests().isEmpty());
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].state, WhisperDownloadState::downloaded);
        QCOMPARE(seen[0].progress, 1.0);
        QCOMPARE(*service.modelPath(), modelPath());
    }

    void downloadStoresTheModelAfterRedirect()
    {
        const QByteArray body = modelBody(200 * 1024);
        // The service must follow the relative redirect to /files/ggml-base.bin. The pre-existing
        // ".part" file must then be replaced, not appended to, since the stored bytes are compared
        // with the body.
        m_env->serve("/ggml-base.bin", Response::redirect("/files/ggml-base.bin"));
        m_env->serve("/files/ggml-base.bin", okResponse(body));
        // A stale piece of an earlier run must not survive.
        QFile stale(partPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left over");
        stale.close();
        LogCapture log;
        WhisperService service(fastOptions());

        QVERIFY(runTask(service.downloadModel()));
        QCOMPARE(service.state(), WhisperDownloadState::downloaded);
        QCOMPARE(service.progress(), 1.0);
        QVERIFY(!service.error());
        QVERIFY(!QFileInfo::exists(partPath()));
        QFile model(modelPath());
        QVERIFY(model.open(QIODevice::ReadOnly));
        QCOMPARE(model.readAll(), body);
        QVERIFY(log.contains(QStringLiteral("[WhisperService] Downloading model to ") + modelPath() + "..."));
        // 200 * 1024 = 204800 bytes, and 204800 / 1048576 ≈ 0.195, which shows as "0.2 MB" with
        // one decimal.
        QVERIFY(log.contains(QStringLiteral("[WhisperService] Model size: 0.2 MB")));
        QVERIFY(log.contains(QStringLiteral("[WhisperService] Download complete: 0.2 MB")));
    }

    // Each row gives a response, the path to serve it at, and a substring the error must contain.
    // The "cut off" row expects "", which every error text contains, so that row only checks that
    // some error was reported.
    void failedDownloadLeavesNothingAndRetryWorks_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");

        Response notFound;
        notFound.status = 404;
        notFound.body = "<html>Not found</html>";
        QTest::newRow("404") << notFound << "/ggml-base.bin"
                             << "HTTP 404";

        Response html = okResponse("<!DOCTYPE html><html><body>Sign in to continue</body></html>");
        html.contentType = "text/html";
        QTest::newRow("html body") << html << "/ggml-base.bin"
                                   << "not a whisper model";

        Response cut = okResponse(modelBody(300 * 1024));
        cut.cutAfterBytes = 100 * 1024;
        QTest::newRow("cut off") << cut << "/ggml-base.bin"
                                 << "";

        Response stall = okResponse(modelBody(300 * 1024));
        stall.stallAfterBytes = 64 * 1024;
        QTest::newRow("stalled") << stall << "/ggml-base.bin"
                                 << "Download stalled";

        QTest::newRow("redirect to an insecure address")
            << Response::redirect("http://example.invalid/ggml-base.bin") << "/ggml-base.bin"
            << "insecure address";

        // Two bytes are shorter than the 4-byte "lmgg" magic, so the check fails for lack of data.
        Response shortBody = okResponse("lm");
        QTest::newRow("too short for a model") << shortBody << "/ggml-base.bin"
                                               << "not a whisper model";
    }

    void failedDownloadLeavesNothingAndRetryWorks()
    {
        QFETCH(Response, response);
        QFETCH(QString, path);
        QFETCH(QString, error);
        m_env->serve(path, response);
        LogCapture log;
        WhisperService service(fastOptions());
        QList<Notification> seen;
        service.setOnStateChanged([&] { seen.append({service.state(), service.progress()}); });

        // After a failure, progress must fall back to 0, both files must be gone, the last
        // notification must be failed, and the log must carry the same error text.
        QVERIFY(!runTask(service.downloadModel()));
        QCOMPARE(service.state(), WhisperDownloadState::failed);
        QCOMPARE(service.progress(), 0.0);
        QVERIFY(service.error());
        QVERIFY2(service.error()->contains(error), qPrintable(*service.error()));
        QVERIFY(!QFileInfo::exists(modelPath()));
        QVERIFY(!QFileInfo::exists(partPath()));
        QCOMPARE(seen.last().state, WhisperDownloadState::failed);
        QVERIFY(log.contains(QStringLiteral("[WhisperService] Download FAILED: ") + *service.error()));

        // The same service succeeds once the server behaves.
        const QByteArray body = modelBody(50 * 1024);
        // The same service object retries against a good 50 KB body, so a failure must not leave
        // it stuck in the failed state.
        m_env->serve(path, okResponse(body));
        QVERIFY(runTask(service.downloadModel()));
        QCOMPARE(service.state(), WhisperDownloadState::downloaded);
        QVERIFY(!service.error());
        QCOMPARE(QFileInfo(modelPath()).size(), qint64(body.size()));
    }

    void noAnswerTimesOut()
    {
        Response silent;
        silent.hang = true;
        m_env->serve("/ggml-base.bin", silent);
        WhisperService::Options o = fastOptions();
        // Overriding only the connect timeout: 300 ms shows in the error as 300 / 1000 = "0.3 s".
        o.connectTimeoutMs = 300;
        WhisperService service(o);

        QVERIFY(!runTask(service.downloadModel()));
        QCOMPARE(service.state(), WhisperDownloadState::failed);
        QCOMPARE(*service.error(), QStringLiteral("Connection timed out after 0.3 s"));
        QVERIFY(!QFileInfo::exists(modelPath()));
        QVERIFY(!QFileInfo::exists(partPath()));
    }

    // With no HTTP answer there is no status to show: the text says what failed instead of "HTTP 0".
    void refusedConnectionIsNamed()
    {
        m_env->server.setRefusing(true);
        WhisperService service(fastOptions());

        QVERIFY(!runTask(service.downloadModel()));
        QCOMPARE(service.state(), WhisperDownloadState::failed);
        QCOMPARE(*service.error(), QStringLiteral("The model server refused the connection: try again later"));
        QVERIFY(!QFileInfo::exists(partPath()));
        // Turns refusal off again once the check is done.
        m_env->server.setRefusing(false);
    }

    void checksumIsEnforcedWhenKnown()
    {
        const QByteArray body = modelBody(40 * 1024);
        m_env->serve("/ggml-base.bin", okResponse(body));
        WhisperService::Options o = fastOptions();
        o.expectedSha1Hex = QByteArray("0000000000000000000000000000000000000000");
        WhisperService wrong(o);
        QVERIFY(!runTask(wrong.downloadModel()));
        QVERIFY(wrong.error()->contains(QStringLiteral("checksum")));
        QVERIFY(!QFileInfo::exists(modelPath()));
        QVERIFY(!QFileInfo::exists(partPath()));

        // A service whose expected SHA-1 is the hex digest of the served body accepts it and keeps
        // the file.
        o.expectedSha1Hex = QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex();
        WhisperService right(o);
        QVERIFY(runTask(right.downloadModel()));
        QVERIFY(QFileInfo::exists(modelPath()));
    }

    void insecureAddressIsRefused()
    {
        // Points the model address at plain HTTP through the environment; Deployment::reload makes
        // the new value visible to the service being built next.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://example.invalid/ggml-base.bin");
        Deployment::reload();
        WhisperService service(fastOptions());
        QVERIFY(!runTask(service.downloadModel()));
        QVERIFY(service.error()->contains(QStringLiteral("insecure address")));
        QVERIFY(!QFileInfo::exists(partPath()));
    }

    // A 256 KB body in 1 KB chunks with 1 ms gaps produces many progress steps. The first
    // notification must be downloading at 0.0 and the last downloaded at 1.0. In between, values
    // must not decrease, and each truncated whole percent must be even: 0.42 gives int(42.0) % 2
    // == 0.
    void progressIsReportedAtEvenPercentages()
    {
        Response r = okResponse(modelBody(256 * 1024));
        r.chunkBytes = 1024;
        r.chunkDelayMs = 1;
        m_env->serve("/ggml-base.bin", r);
        WhisperService service(fastOptions());
        QList<Notification> seen;
        service.setOnStateChanged([&] { seen.append({service.state(), service.progress()}); });

        QVERIFY(runTask(service.downloadModel()));
        QVERIFY(seen.size() > 3);
        QCOMPARE(seen.first().state, WhisperDownloadState::downloading);
        QCOMPARE(seen.first().progress, 0.0);
        QCOMPARE(seen.last().state, WhisperDownloadState::downloaded);
        QCOMPARE(seen.last().progress, 1.0);
        double previous = 0.0;
        for (qsizetype i = 1; i + 1 < seen.size(); ++i) {
            QCOMPARE(seen[i].state, WhisperDownloadState::downloading);
            QVERIFY(seen[i].progress >= previous);
            QCOMPARE(int(seen[i].progress * 100) % 2, 0);
            previous = seen[i].progress;
        }
    }

    // Without Content-Length no fraction can be computed, so exactly two notifications are
    // expected: downloading at 0.0 and downloaded at 1.0.
    void withoutLengthProgressWaitsForTheEnd()
    {
        Response r = okResponse(modelBody(64 * 1024));
        r.sendContentLength = false;
        r.chunkBytes = 4096;
        m_env->serve("/ggml-base.bin", r);
        WhisperService service(fastOptions());
        QList<Notification> seen;
        service.setOnStateChanged([&] { seen.append({service.state(), service.progress()}); });

        QVERIFY(runTask(service.downloadModel()));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].state, WhisperDownloadState::downloading);
        QCOMPARE(seen[0].progress, 0.0);
        QCOMPARE(seen[1].state, WhisperDownloadState::downloaded);
        QCOMPARE(seen[1].progress, 1.0);
    }

    void secondDownloadWaitsForTheRunningOne()
    {
        Response r = okResponse(modelBody(64 * 1024));
        r.chunkBytes = 4096;
        r.chunkDelayMs = 5;
        m_env->serve("/ggml-base.bin", r);
        WhisperService service(fastOptions());

        // Both tasks are created before either is awaited, so the second call arrives while the
        // first transfer is still running. Yet the server must see only one request, and both
        // tasks must succeed.
        auto both = [&]() -> QCoro::Task<bool> {
            auto first = service.downloadModel();
            auto second = service.downloadModel();
            const bool a = co_await std::move(first);
            const bool b = co_await std::move(second);
            co_return a &&b;
        };
        QVERIFY(runTask(both()));
        QCOMPARE(m_env->server.requests().size(), 1);
        QVERIFY(QFileInfo::exists(modelPath()));
    }

    void stalePartGoesButARunningOneStays()
    {
        QFile stale(partPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left over");
        stale.close();
        // Building a service removes a leftover ".part" file right away, before any download is
        // asked for.
        WhisperService service(fastOptions());
        QVERIFY(!QFileInfo::exists(partPath()));

        Response r = okResponse(modelBody(64 * 1024));
        r.chunkBytes = 4096;
        r.chunkDelayMs = 10;
        m_env->serve("/ggml-base.bin", r);
        auto running = service.downloadModel();
        // QTRY_VERIFY polls while the event loop runs, so the transfer advances until some bytes
        // reach the ".part" file.
        QTRY_VERIFY(QFileInfo(partPath()).size() > 0);
        // Another service (the downloaded-models sheet makes its own) leaves the transfer alone.
        WhisperService other(fastOptions());
        QVERIFY(QFileInfo::exists(partPath()));
        QVERIFY(runTask(std::move(running)));
        // The transfer finished intact even though a second service was built mid-download; 64 *
        // 1024 = 65536 bytes.
        QCOMPARE(QFileInfo(modelPath()).size(), qint64(64 * 1024));
    }

    // ---- presence, size, delete ----

    void presenceSizeAndDelete()
    {
        WhisperService service(fastOptions());
        QList<Notification> seen;
        service.setOnStateChanged([&] { seen.append({service.state(), service.progress()}); });

        // With no model on disk: not ready, size 0, and delete returns 0 freed bytes, all without
        // any notification.
        QVERIFY(!runTask(service.isModelReady()));
        QCOMPARE(runTask(service.modelSizeBytes()), qint64(0));
        QCOMPARE(runTask(service.deleteModel()), qint64(0));
        QVERIFY(seen.isEmpty());

        QFile f(modelPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(modelBody(12345));
        f.close();
        // A file written behind the service's back is found by isModelReady. The state becomes
        // downloaded, but no notification is emitted for it.
        QVERIFY(runTask(service.isModelReady()));
        QCOMPARE(service.state(), WhisperDownloadState::downloaded);
        QVERIFY(seen.isEmpty());
        QCOMPARE(runTask(service.modelSizeBytes()), qint64(12345));

        LogCapture log;
        // Delete returns the freed byte count, emits one notDownloaded notification, and clears
        // modelPath.
        QCOMPARE(runTask(service.deleteModel()), qint64(12345));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].state, WhisperDownloadState::notDownloaded);
        QVERIFY(!service.modelPath());
        QVERIFY(log.contains(QStringLiteral("[WhisperService] deleted model (12345 bytes)")));
        QVERIFY(!runTask(service.isModelReady()));
    }

    // ---- transcription ----

    void missingAudioFailsBeforeAnyDownload()
    {
        WhisperService service(fastOptions());
        const QString missing = m_env->home.filePath(QStringLiteral("nope.wav"));
        try {
            // The audio path is checked before the model, so a missing file fails with its path in
            // the message and no request is made.
            runTask(service.transcribe(missing, QString()));
            QFAIL("expected an error");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Audio file not found: ") + missing);
        }
        QVERIFY(m_env->server.requests().isEmpty());
    }

    void failedDownloadFailsTheTranscription()
    {
        Response notFound;
        notFound.status = 404;
        m_env->serve("/ggml-base.bin", notFound);
        WhisperService service(fastOptions());
        try {
            runTask(service.transcribe(wav(QStringLiteral("a.wav"), 1.0), QStringLiteral("en")));
            QFAIL("expected an error");
        } catch (const std::exception &e) {
            // Whatever the HTTP failure, the transcription error is the generic download message.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Whisper model download failed"));
        }
    }

    void transcribesThroughWhisperCpp_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sent");
        // An empty language code is passed to the engine as "auto"; an explicit code passes
        // through unchanged.
        QTest::newRow("automatic") << QString() << "auto";
        QTest::newRow("german") << "de"
                                << "de";
    }

    void transcribesThroughWhisperCpp()
    {
        if (!WhisperEngine::available())
            QSKIP("built without whisper.cpp");
        QFETCH(QString, code);
        QFETCH(QString, sent);
        installModel();
        std::mutex m;
        QStringList languages;
        // Records the language of each engine entry under a mutex, since the thread the observer
        // runs on is not assumed; exit calls are ignored.
        WhisperEngine::setCallObserverForTesting([&](bool entering, const QString &language) {
            std::lock_guard lock(m);
            if (entering)
                languages << language;
        });
        LogCapture log;
        WhisperService service(fastOptions());
        const QString audio = wav(QStringLiteral("speech.wav"), 2.0);

        // Waits up to 120000 ms for the real engine. The result must already be trimmed, and
        // exactly one engine call must have received the mapped language.
        const QString text = runTask(service.transcribe(audio, code), 120000);
        QCOMPARE(text, text.trimmed());
        QCOMPARE(languages, QStringList{sent});
        // The fresh service found the model on disk instead of fetching it.
        QVERIFY(m_env->server.requests().isEmpty());
        QCOMPARE(service.state(), WhisperDownloadState::downloaded);
        QVERIFY(log.contains(QStringLiteral("[WhisperService] Transcribing: ") + audio));
        QVERIFY(log.contains(QStringLiteral("[WhisperService] File size: ") + QString::number(QFileInfo(audio).size())
                             + QStringLiteral(" bytes")));
        QVERIFY(log.contains(QStringLiteral("[WhisperService] Starting transcription...")));
        QVERIFY(log.contains(QStringLiteral("[WhisperService] Done. ") + QString::number(text.size())
                             + QStringLiteral(" chars")));
    }

    void twoTranscriptionsNeverOverlap()
    {
        if (!WhisperEngine::available())
            QSKIP("built without whisper.cpp");
        installModel();
        std::atomic<int> inside{0};
        std::atomic<int> peak{0};
        std::atomic<int> calls{0};
        // Counts concurrent engine entries: `inside` rises on entry and falls on exit, and `peak`
        // keeps the highest value seen.
        WhisperEngine::setCallObserverForTesting([&](bool entering, const QString &) {
            if (entering) {
                const int now = ++inside;
                peak = std::max(peak.load(), now);
                ++calls;
            } else {
                --inside;
            }
        });
        WhisperService service(fastOptions());
        const QString a = wav(QStringLiteral("a.wav"), 1.5);
        const QString b = wav(QStringLiteral("b.wav"), 1.5);

        auto both = [&]() -> QCoro::Task<bool> {
            auto first = service.transcribe(a, QStringLiteral("en"));
            auto second = service.transcribe(b, QStringLiteral("en"));
            co_await std::move(first);
            co_await std::move(second);
            co_return true;
        };
        // Two calls with a peak of 1 show the second transcription entered the engine only after
        // the first had left.
        QVERIFY(runTask(both(), 180000));
        QCOMPARE(calls.load(), 2);
        QCOMPARE(peak.load(), 1);
    }

    void cancelStopsTheCallInsideWhisperCpp()
    {
        if (!WhisperEngine::available())
            QSKIP("built without whisper.cpp");
        installModel();
        std::atomic<bool> entered{false};
        WhisperEngine::setCallObserverForTesting([&](bool entering, const QString &) {
            if (entering)
                entered = true;
        });
        WhisperService service(fastOptions());
        // Three 30 s windows: still running when the cancel arrives.
        const QString audio = wav(QStringLiteral("long.wav"), 90.0);
        CancelToken cancel;
        QTimer poll;
        // Every 5 ms the timer checks whether the engine has been entered; once it has, the token
        // is cancelled, so the cancel lands inside the running call.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (entered)
                cancel.cancel();
        });
        poll.start(5);
        try {
            runTask(service.transcribe(audio, QStringLiteral("en"), cancel), 120000);
            QFAIL("expected the call to be cancelled");
        } catch (const ProcessingCancelledException &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Transcription cancelled"));
        } catch (const std::exception &e) {
            QFAIL(qPrintable(QStringLiteral("a cancel ended as a failure: ") + QString::fromUtf8(e.what())));
        }
    }
};

// Runs the suite under a QCoreApplication; the .moc include is needed because the Q_OBJECT class
// is defined in this .cpp.
QTEST_GUILESS_MAIN(WhisperServiceTest)
#include "whisper_service_test.moc"
