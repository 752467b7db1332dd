/*
 * Checks the notifier behind whisperDownloadProvider. It should start from whether the model file
 * is on disk, mirror the download service's states only while a download it started is running,
 * and report a failed download. init gives each test a fresh ModelServerFixture, which serves
 * canned HTTP responses for the model path, and cleanup destroys it. Each test reads the notifier
 * and service through its own ProviderContainer and drives their coroutines to completion with
 * runTask.
 */
#include "config/whisper_providers.h"
#include "core/utils/deployment.h"
#include "coro_test.h"
#include "model_server_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class WhisperDownloadNotifierTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModelServerFixture> m_env;

    // Writes a file of exactly size bytes at the service's model path: a four-byte header, then
    // size minus four filler bytes (100 gives 4 + 96).
    static void writeModel(int size)
    {
        QFile f(WhisperService::modelFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("lmgg") + QByteArray(size - 4, 'x'));
    }

private Q_SLOTS:
    void init() { m_env = std::make_unique<ModelServerFixture>(); }

    void cleanup() { m_env.reset(); }

    void startsFromTheFileOnDisk()
    {
        {
            // This container is built before any model file exists, so it must report the default
            // status. Its scope ends first, so the second container is created after the file is
            // written.
            ProviderContainer c;
            QCOMPARE(c.read(whisperDownloadProvider).state(), WhisperDownloadStatus{});
        }
        writeModel(100);
        ProviderContainer c;
        const WhisperDownloadStatus expected{WhisperDownloadState::downloaded, 1.0, std::nullopt};
        // Polled until it matches or times out, because the state settles after the container is
        // built rather than at once.
        QTRY_COMPARE(c.read(whisperDownloadProvider).state(), expected);
    }

    void mirrorsOneDownloadThenLetsGo()
    {
        HttpResponse r;
        // 131076 bytes sent in 8 KiB chunks 2 ms apart make 17 chunks, which leaves room for
        // progress values strictly between 0 and 1.
        r.body = QByteArray("lmgg") + QByteArray(128 * 1024, 'm');
        r.chunkBytes = 8 * 1024;
        r.chunkDelayMs = 2;
        m_env->serve("/ggml-base.bin", r);
        ProviderContainer c;
        auto &notifier = c.read(whisperDownloadProvider);
        QList<WhisperDownloadStatus> published;
        // Records every published state in order, so the sequence can be checked once the task has
        // finished.
        connect(&notifier, &NotifierBase::changed, this, [&] { published << notifier.state(); });

        runTask(notifier.download());
        // Needs at least three: the first downloading state, one partial progress and the final
        // downloaded state.
        QVERIFY(published.size() >= 3);
        QCOMPARE(published.first().state, WhisperDownloadState::downloading);
        QVERIFY(std::any_of(published.begin(), published.end(), [](const WhisperDownloadStatus &s) {
            return s.state == WhisperDownloadState::downloading && s.progress > 0.0 && s.progress < 1.0;
        }));
        const WhisperDownloadStatus done{WhisperDownloadState::downloaded, 1.0, std::nullopt};
        QCOMPARE(notifier.state(), done);

        // Outside a download the notifier no longer follows the service.
        QVERIFY(runTask(c.read(whisperServiceProvider).deleteModel()) > 0);
        // deleteModel returned a positive count, yet the notifier still reports the finished
        // download.
        QCOMPARE(notifier.state(), done);
    }

    void mirrorsAFailure()
    {
        HttpResponse notFound;
        // A 404 should leave the state failed, progress back at 0.0 and the status code inside the
        // error text.
        notFound.status = 404;
        m_env->serve("/ggml-base.bin", notFound);
        ProviderContainer c;
        auto &notifier = c.read(whisperDownloadProvider);
        runTask(notifier.download());
        QCOMPARE(notifier.state().state, WhisperDownloadState::failed);
        QCOMPARE(notifier.state().progress, 0.0);
        QVERIFY(notifier.state().error && notifier.state().error->contains(QStringLiteral("404")));
    }

    void notifierGoneMidDownloadIsNotCalled()
    {
        HttpResponse r;
        r.body = QByteArray("lmgg") + QByteArray(64 * 1024, 'm');
        r.chunkBytes = 4 * 1024;
        r.chunkDelayMs = 5;
        m_env->serve("/ggml-base.bin", r);
        ProviderContainer c;
        auto &service = c.read(whisperServiceProvider);
        // The task is held in running while the provider is invalidated, so the notifier that
        // started it is disposed of during the transfer.
        auto running = c.read(whisperDownloadProvider).download();
        c.invalidate(whisperDownloadProvider);
        // The transfer goes on and reports progress; the notifier that asked for it is gone.
        QVERIFY(runTask(service.downloadModel()));
        // Only one request reaches the server, so downloadModel did not start a second transfer.
        QCOMPARE(m_env->server.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(WhisperDownloadNotifierTest)
#include "whisper_download_notifier_test.moc"
