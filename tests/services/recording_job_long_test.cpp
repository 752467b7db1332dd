#include "audio_fixtures.h"
#include "cloud_ai_harness.h"
#include "config/ai_providers.h"
#include "core/utils/app_paths.h"
#include "core/utils/platform_channels.h"
#include "coro_test.h"
#include "file_mode.h"
#include "log_capture.h"
#include "processing_harness.h"
#include "services/ai_service.h"
#include "services/audio_convert_channel.h"
#include "services/m4a_encoder.h"
#include "services/media_codecs.h"
#include "services/recording_job.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

const QString kProxyPath = QStringLiteral("/fn/geminiProxy");
constexpr int kMinutes = 40;

// What the stand-in service hears in a chunk: a name for its bytes.
QString heard(const QByteArray &audio)
{
    return "audio " + QString::fromLatin1(QCryptographicHash::hash(audio, QCryptographicHash::Sha1).toHex().left(12));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

HttpResponse proxyAnswer(const QJsonObject &result)
{
    const QString text = QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
    return HttpResponse::json(QJsonObject{{"result", QJsonObject{{"text", text}, {"tier", "standard"}}}});
}

} // namespace

// Long recordings through the audio conversion channel with the real job, AI client and media module.
class RecordingJobLongTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_sources;
    QString m_long; // 40 minutes of AAC at the recorder's byte rate
    std::unique_ptr<ProcessingHarness> h;
    std::unique_ptr<CloudAiHarness> m_ai;
    QList<HttpRequest> m_requests;

    void setUpCloud()
    {
        m_ai = std::make_unique<CloudAiHarness>(*h);
        m_ai->server->route("POST", kProxyPath, [this](const HttpRequest &req) {
            m_requests << req;
            const QJsonObject data = req.json()["data"].toObject();
            if (data["action"].toString() == "processAudio")
                return proxyAnswer(
                    {{"transcript", heard(QByteArray::fromBase64(data["audioBase64"].toString().toLatin1()))}});
            return proxyAnswer({{"title", "Quarterly planning"}, {"summary", "Long meeting."}});
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(MediaCodecs::get(), "the media module is needed here");
        // Quiet noise, which AAC cannot squeeze below its bit rate: the recorder's 96 kbit/s, so the file
        // is as large as a real 40-minute recording.
        m_long = m_sources.filePath("recording_1700000000000.m4a");
        M4aEncoder enc;
        enc.open(m_long, 16000, 1, 96000);
        QByteArray second(16000 * 2, Qt::Uninitialized);
        quint32 seed = 1;
        for (int s = 0; s < kMinutes * 60; ++s) {
            auto *out = reinterpret_cast<qint16 *>(second.data());
            for (int i = 0; i < 16000; ++i) {
                seed = seed * 1664525u + 1013904223u;
                out[i] = qint16(int(seed >> 16) % 3000 - 1500);
            }
            enc.write(out, 16000);
        }
        enc.close();
    }

    void init()
    {
        m_requests.clear();
        // The whisper road runs with scripted transcription; the cloud road with every real part.
        const bool whisper = QByteArray(QTest::currentTestFunction()) == "whisperWavIsReplacedByM4a";
        h = std::make_unique<ProcessingHarness>(whisper);
        if (!whisper)
            setUpCloud();
    }

    void cleanup()
    {
        PlatformChannels::instance().unregisterHandler(QString::fromLatin1(channels::audioConvert));
        h.reset();
        m_ai.reset();
    }

    // In cloud mode a 40-minute recording goes in eight 5-minute chunks, each request well under the
    // service's limit, and the note gets every chunk's transcript in order behind its time marker. On a
    // host without the channel the whole file would be one request too large to send: it is refused
    // before sending and the note has no transcript.
    void fortyMinutesInTheCloud_data()
    {
        QTest::addColumn<bool>("channel");
        QTest::newRow("with the conversion channel") << true;
        QTest::newRow("host without the channel") << false;
    }
    void fortyMinutesInTheCloud()
    {
        QFETCH(bool, channel);
        const qint64 wholeRequest = AiService::requestBytesFor(QFileInfo(m_long).size());
        QVERIFY2(wholeRequest > AiService::maxRequestBytes, qPrintable(QString::number(wholeRequest)));
        if (channel)
            AudioConvertChannel::registerOn(PlatformChannels::instance());
        QDir().mkpath(AppPaths::documentsDir());
        const QString audio = AppPaths::documentsDir() + "/recording_1700000000000.m4a";
        QVERIFY(QFile::copy(m_long, audio));
        const int seconds = kMinutes * 60;
        const QString id = h->createPendingNote(
            MeetingNote({.transcript = "", .durationSeconds = double(seconds), .localAudioPath = audio}));
        LogCapture log;
        h->runner().enqueue(RecordingJob(id, audio, TranscriptionMode::gemini, "English", "en", "", seconds));
        QTRY_VERIFY_WITH_TIMEOUT(h->idle(), 240000);
        const auto note = h->note(id);
        QVERIFY(note);
        QVERIFY(!note->processing());

        QStringList actions;
        for (const HttpRequest &r : m_requests) {
            actions << r.json()["data"].toObject()["action"].toString();
            QVERIFY2(r.body.size() < AiService::maxRequestBytes, qPrintable(QString::number(r.body.size())));
        }
        if (!channel) {
            QCOMPARE(actions, QStringList());
            QVERIFY(log.contains("Audio too large for one AI request"));
            // The note names why nothing was transcribed, and how to try again.
            const QString stage = note->processingStage().value_or(QString());
            QVERIFY2(stage.startsWith("Transcription failed: Audio too large for one AI request"), qPrintable(stage));
            return;
        }
        QCOMPARE(actions.count("processAudio"), 8);
        QCOMPARE(actions.last(), QString("reAnalyze"));

        // The same cuts made again give the same bytes: what the service heard, chunk by chunk.
        QStringList expected;
        for (int i = 0; i < 8; ++i) {
            const QString chunk = QDir(m_sources.path()).filePath(QString("expected_%1.m4a").arg(i));
            QFile::remove(chunk);
            QCOMPARE(AudioConvertChannel::segmentM4a(audio, chunk, i * 300.0, (i + 1) * 300.0), QString());
            expected << QString("[%1:00]\n").arg(i * 5, 2, 10, QChar('0')) + heard(readAll(chunk));
        }
        QCOMPARE(note->transcript(), expected.join("\n\n"));
        QCOMPARE(note->title(), QString("Quarterly planning"));
        QCOMPARE(note->localAudioPath(), audio);
        QVERIFY(QFile::exists(audio));
        QCOMPARE(QDir(AppPaths::tempDir()).entryList({"m4a_chunk_*"}, QDir::Files), QStringList());
    }

    // A whisper-mode recording's WAV is replaced by an AAC M4A that the note names, private to the user.
    void whisperWavIsReplacedByM4a()
    {
        AudioConvertChannel::registerOn(PlatformChannels::instance());
        ScopedUmask typical(022);
        QDir().mkpath(AppPaths::documentsDir());
        const QString wav = ProcessingHarness::writeWav(AppPaths::documentsDir() + "/recording_1700000000001.wav", 2.0);
        const QString id
            = h->createPendingNote(MeetingNote({.transcript = "", .durationSeconds = 2.0, .localAudioPath = wav}));
        h->runner().enqueue(RecordingJob(id, wav, TranscriptionMode::whisper, "English", "en", "", 2));
        QTRY_VERIFY_WITH_TIMEOUT(h->idle(), 20000);
        PlatformChannels::instance().unregisterHandler(QString::fromLatin1(channels::audioConvert));

        const QString m4a = AppPaths::documentsDir() + "/recording_1700000000001.m4a";
        QCOMPARE(h->note(id)->localAudioPath(), m4a);
        QVERIFY(!QFile::exists(wav));
        QCOMPARE(fileMode(m4a), 0600);
        QCOMPARE(AudioFixtures::run("ffprobe",
                                    {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name",
                                     "-of", "csv=p=0", m4a}),
                 QString("aac"));
        // It plays: decoded as a player would, it is the two seconds recorded.
        QByteArray pcm;
        QCOMPARE(MediaCodecs::get()->decodeToPcm16kMono(m4a,
                                                        [&pcm](const char *d, qint64 n) {
                                                            pcm.append(d, n);
                                                            return true;
                                                        }),
                 QString());
        QVERIFY2(pcm.size() / 2 >= 32000 && pcm.size() / 2 < 32000 + 1024, qPrintable(QString::number(pcm.size())));
        QCOMPARE(h->note(id)->title(), QString("Weekly sync"));
    }
};

QTEST_GUILESS_MAIN(RecordingJobLongTest)
#include "recording_job_long_test.moc"
