/*
 * Unit tests for AudioService's file work, run over a fake platform and recorder. They cover the
 * level-to-bar mapping, slicing a WAV into chunk files with patched headers, the errors for
 * unusable WAVs and cleanup after failed slicing. They also cover removal of stale temporary
 * files, the M4A path rule, WAV-to-M4A conversion and M4A slicing through hooks on the fake
 * platform, and delivery of interruptions. The home folder is a temporary directory and the clock
 * is pinned to kMs, so chunk names are predictable. init clears the platform hooks and cleanup
 * empties the tmp folder between tests.
 */
#include "core/utils/clock.h"
#include "coro_test.h"
#include "fake_audio_platform.h"
#include "fake_audio_recorder.h"
#include "log_capture.h"
#include "services/audio_exceptions.h"
#include "services/audio_service.h"
#include "services/wav_reader.h"
#include "wav_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
// Fixed time in milliseconds; the clock override returns it times 1000, and chunk names carry kMs.
constexpr qint64 kMs = 1'700'000'000'123;

// Runs f and returns the exception's what() text, or an empty string when nothing is thrown.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Bytes that differ from position to position, so a wrong offset shows.
QByteArray pattern(qint64 n)
{
    // The i / 251 term shifts the sequence every 251 bytes, so unlike i * 7 alone it does not
    // repeat every 256 bytes.
    QByteArray b(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 251) & 0xff);
    return b;
}
} // namespace

class AudioServiceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    FakeAudioPlatform m_platform;
    std::unique_ptr<AudioService> m_audio;

    // Folder where the service puts chunk files, under the temporary home.
    QString tmp() const { return QDir(m_home.filePath("tmp")).absolutePath(); }
    // Expected chunk name from kMs and the range index, e.g. wav_chunk_1700000000123_1.wav.
    QString chunkPath(int i) const { return tmp() + QString("/wav_chunk_%1_%2.wav").arg(kMs).arg(i); }
    // Writes the bytes to a file in the home folder and returns its path.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString p = m_home.filePath(name);
        WavFixture::write(p, bytes);
        return p;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("NORVEL_HOME_OVERRIDE", m_home.path().toUtf8());
        Clock::setOverride([] { return kMs * 1000; });
        m_audio = std::make_unique<AudioService>(m_platform, std::make_unique<FakeAudioRecorder>());
    }
    void init()
    {
        // With these hooks null, conversion and M4A slicing fail with MissingPluginException, as
        // later tests expect.
        m_platform.onConvert = nullptr;
        m_platform.onSegment = nullptr;
    }
    void cleanup()
    {
        // Empties tmp after each test, so emptiness and chunk-name checks start clean.
        for (const QString &f : QDir(tmp()).entryList(QDir::Files))
            QFile::remove(tmp() + "/" + f);
    }
    // Restores the real clock for anything that runs after these tests.
    void cleanupTestCase() { Clock::reset(); }

    void barHeights_data()
    {
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("bar");
        // At or below -60 dBFS the bar is 4, and at 0 and above it is 48; -30 gives 4 + 44 × 0.5 =
        // 26, which fits a straight mapping between those two points.
        QTest::newRow("-75") << -75.0 << 4.0;
        QTest::newRow("-60") << -60.0 << 4.0;
        QTest::newRow("-30") << -30.0 << 26.0;
        QTest::newRow("0") << 0.0 << 48.0;
        QTest::newRow("+3") << 3.0 << 48.0;
    }
    void barHeights()
    {
        QFETCH(double, dbfs);
        QFETCH(double, bar);
        QCOMPARE(AudioService::barHeightForDbfs(dbfs), bar);
    }

    void wavChunksCarryTheHeaderWithBothSizes()
    {
        // 16 kHz mono 16-bit audio is 32000 bytes a second, so 612.5 s is 19,600,000 bytes.
        const QByteArray data = pattern(qint64(612.5 * 32000));
        const QString src = file("long.wav", WavFixture::pcmFile(1, 16000, 16, data));
        LogCapture log;
        const auto files = runTask(m_audio->segmentWav(src, {{0, 300}, {300, 612.5}}));
        QCOMPARE(files, (QList<QString>{chunkPath(0), chunkPath(1)}));
        const QByteArray first = WavFixture::readAll(files[0]);
        // 0 to 300 s is 9,600,000 data bytes, and the RIFF size adds the 36 header bytes that
        // follow its own field.
        QCOMPARE(WavReader::u32(first.constData() + 4), 9600036u);
        QCOMPARE(WavReader::u32(first.constData() + 40), 9600000u);
        QCOMPARE(first.mid(44), data.left(9600000));
        const QByteArray second = WavFixture::readAll(files[1]);
        // 300 to 612.5 s is 312.5 s × 32000 = 10,000,000 bytes, starting where the first chunk
        // stopped.
        QCOMPARE(WavReader::u32(second.constData() + 40), 10000000u);
        QCOMPARE(second.mid(44), data.mid(9600000));
        // Apart from the RIFF size field, the first 36 header bytes are the same in both chunks.
        QCOMPARE(first.left(36), second.left(36).replace(4, 4, WavFixture::le32(9600036)));
        QVERIFY(log.contains("[AudioService] segmentWav: produced 2 chunks from " + src));
    }

    // A LIST chunk holding the bytes "data" must not be mistaken for the data chunk when sizes are patched.
    void chunksBeforeTheDataAreCopiedAndPadded()
    {
        const QByteArray list = "INFOdata_misc";
        const QByteArray data = pattern(32000);
        const QString src = file("list.wav",
                                 WavFixture::riff(WavFixture::fmt(1, 16000, 16) + WavFixture::chunk("LIST", list)
                                                  + WavFixture::chunk("data", data)));
        const auto files = runTask(m_audio->segmentWav(src, {{0, 0.5}}));
        QCOMPARE(files.size(), 1);
        const QByteArray out = WavFixture::readAll(files[0]);
        // 12 + 24 places the LIST chunk right after the RIFF header and the fmt chunk.
        const int listAt = 12 + 24;
        QCOMPARE(out.mid(listAt, 8 + 13), "LIST" + WavFixture::le32(13) + list);
        // The 13-byte LIST body has an odd length, so a zero pad byte follows it.
        QCOMPARE(out.at(listAt + 21), '\0');
        // The data chunk header follows the pad byte, so samples start at 36 + 22 + 8 = 66.
        const int head = listAt + 22 + 8;
        QCOMPARE(out.mid(head - 8, 4), QByteArray("data"));
        // 0.5 s at 32000 bytes a second is 16000 bytes, and the RIFF size counts everything after
        // its first 8 bytes.
        QCOMPARE(WavReader::u32(out.constData() + head - 4), 16000u);
        QCOMPARE(WavReader::u32(out.constData() + 4), quint32(16000 + head - 8));
        QCOMPARE(out.mid(head), data.left(16000));
    }

    void emptyRangesAreSkippedAndKeepTheirIndex()
    {
        // 64000 bytes is 2 s of audio.
        const QString src = file("short.wav", WavFixture::pcmFile(1, 16000, 16, pattern(64000)));
        LogCapture log;
        // Range 0 (5 to 9 s) lies past the 2 s end, so both of its ends clamp to byte 64000 and it
        // is skipped; range 1 keeps index 1 in its name.
        const auto files = runTask(m_audio->segmentWav(src, {{5, 9}, {1, 2}}));
        QCOMPARE(files, QList<QString>{chunkPath(1)});
        QVERIFY(log.contains("[AudioService] segmentWav: chunk 0 empty (start=64000 end=64000), skipping"));
    }

    void declaredDataPastTheEndStopsAtTheEnd()
    {
        QByteArray bytes = WavFixture::pcmFile(1, 16000, 16, pattern(32000));
        // The header now claims 64000 data bytes while only 32000 follow.
        bytes.replace(40, 4, WavFixture::le32(64000));
        const QString src = file("cut.wav", bytes);
        const auto files = runTask(m_audio->segmentWav(src, {{0, 1.5}, {1.5, 2}}));
        QCOMPARE(files.size(), 2);
        // Chunk 0 holds only the 32000 bytes present, while its data-size field carries the 48000
        // that 1.5 s asks for; chunk 1 starts past the real end and gets just a 44-byte header.
        QCOMPARE(QFileInfo(files[0]).size(), 44 + 32000);
        QCOMPARE(WavReader::u32(WavFixture::readAll(files[0]).constData() + 40), 48000u);
        QCOMPARE(QFileInfo(files[1]).size(), 44);
    }

    void unusableWavsThrowTheirReason_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // %1 is filled with the file's path when the row is checked.
        QTest::newRow("not riff") << QByteArray("OggS....") << "Not a RIFF/WAVE file: %1";
        // Without a data chunk, both the start and the size are reported as 0.
        QTest::newRow("no data chunk") << WavFixture::riff(WavFixture::fmt(1, 16000, 16))
                                       << "Malformed WAV (sr=16000, dataStart=0, dataSize=0)";
        QTest::newRow("empty data") << WavFixture::pcmFile(1, 16000, 16, {})
                                    << "Malformed WAV (sr=16000, dataStart=44, dataSize=0)";
        // Both rows end in the same block-alignment error: no channels, or 4-bit samples.
        QTest::newRow("zero channels") << WavFixture::pcmFile(0, 16000, 16, pattern(100)) << "Invalid blockAlign=0";
        QTest::newRow("4-bit") << WavFixture::pcmFile(1, 16000, 4, pattern(100)) << "Invalid blockAlign=0";
    }
    void unusableWavsThrowTheirReason()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString src = file("bad.wav", bytes);
        // Both the message text and the exception type are checked, and no chunk file may be left
        // behind.
        QCOMPARE(errorOf([&] { runTask(m_audio->segmentWav(src, {{0, 1}})); }), message.arg(src));
        QVERIFY_THROWS_EXCEPTION(WavFormatException, runTask(m_audio->segmentWav(src, {{0, 1}})));
        QVERIFY(QDir(tmp()).isEmpty());
        // A missing source raises AudioFileException instead, with its own message.
        const QString missing = m_home.filePath("missing.wav");
        QCOMPARE(errorOf([&] { runTask(m_audio->segmentWav(missing, {{0, 1}})); }), "WAV not found: " + missing);
        QVERIFY_THROWS_EXCEPTION(AudioFileException, runTask(m_audio->segmentWav(missing, {{0, 1}})));
    }

    // The caller never learns the names of chunks already written when slicing fails, so they go too.
    void failedSlicingLeavesNoChunks()
    {
        const QString src = file("fail.wav", WavFixture::pcmFile(1, 16000, 16, pattern(64000)));
        // A link planted where chunk 1 goes is neither followed nor removed.
        const QString victim = file("victim.txt", "keep me");
        // The link at chunk 1's path makes creating that chunk fail after chunk 0 has been
        // written.
        QVERIFY(QFile::link(victim, chunkPath(1)));
        const QString err = errorOf([&] { runTask(m_audio->segmentWav(src, {{0, 1}, {1, 2}})); });
        QVERIFY2(err.startsWith("Cannot create " + chunkPath(1)), qPrintable(err));
        QVERIFY(!QFile::exists(chunkPath(0)));
        QVERIFY(QFileInfo(chunkPath(1)).isSymLink());
        QCOMPARE(WavFixture::readAll(victim), QByteArray("keep me"));
        // Chunks live in a folder only the user can enter.
        QCOMPARE(QFileInfo(tmp()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    // At start-up our chunk and trimmed files older than a day go; fresh ones (a job may be running) and
    // files we did not name stay.
    void staleTemporaryFilesAreRemoved()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // File times are real, so the clock moves to now for this test and goes back to kMs at the
        // end.
        Clock::setOverride([now] { return now * 1000; });
        struct Case
        {
            QString name;
            qint64 ageHours;
            bool removed;
        };
        // Files older than 24 h named like a chunk or trimmed file are removed; a 2 h old file, an
        // extra suffix or a foreign name is kept, and the three matches give the count of 3.
        const QList<Case> cases = {
            {"wav_chunk_1700000000000_0.wav", 25, true},
            {"m4a_chunk_1700000000000_3.m4a", 48, true},
            {"recording_1700000000000_vad_1700000000999.wav", 30, true},
            {"wav_chunk_1700000000000_1.wav", 2, false},
            {"recording_1700000000000_vad_1700000000999.wav.keep", 30, false},
            {"notes.txt", 30, false},
        };
        QDir().mkpath(tmp());
        for (const Case &c : cases) {
            QFile f(tmp() + "/" + c.name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            QVERIFY(f.flush()); // a later flush would set the time again
            QVERIFY(f.setFileTime(QDateTime::fromMSecsSinceEpoch(now - c.ageHours * 3600 * 1000),
                                  QFileDevice::FileModificationTime));
        }
        QCOMPARE(AudioService::removeStaleTemporaryFiles(), 3);
        for (const Case &c : cases)
            QVERIFY2(QFile::exists(tmp() + "/" + c.name) != c.removed, qPrintable(c.name));
        Clock::setOverride([] { return kMs * 1000; });
    }

    void m4aPathReplacesOnlyTheExtension_data()
    {
        QTest::addColumn<QString>("wav");
        QTest::addColumn<QString>("m4a");
        // Only the final .wav is replaced, not one in a folder name or earlier in the file name.
        QTest::newRow("plain") << "/d/recording_1.wav"
                               << "/d/recording_1.m4a";
        QTest::newRow("folder named .wav") << "/d/x.wav/recording_1.wav"
                                           << "/d/x.wav/recording_1.m4a";
        QTest::newRow("name with .wav inside") << "/d/a.wav.b.wav"
                                               << "/d/a.wav.b.m4a";
    }
    void m4aPathReplacesOnlyTheExtension()
    {
        QFETCH(QString, wav);
        QFETCH(QString, m4a);
        QCOMPARE(AudioService::m4aPathFor(wav), m4a);
    }

    void conversionFallsBackToTheWav()
    {
        const QString wav = file("recording_5.wav", WavFixture::pcmFile(1, 16000, 16, pattern(3200)));
        LogCapture log;
        // With no convert hook the conversion fails, the WAV path comes back and the WAV file is
        // kept.
        QCOMPARE(runTask(m_audio->convertWavToM4a(wav)), wav);
        QVERIFY(QFile::exists(wav));
        QVERIFY(log.contains("[AudioService] Converting WAV → M4A: " + wav));
        QVERIFY(log.contains("[AudioService] WAV→M4A conversion failed: MissingPluginException"));
        const QString m4a = m_home.filePath("recording_6.m4a");
        // A path that already ends in .m4a is returned unchanged.
        QCOMPARE(runTask(m_audio->convertWavToM4a(m4a)), m4a);
    }

    void conversionByANativeHandlerReplacesTheWav()
    {
        const QString wav = file("recording_7.wav", WavFixture::pcmFile(1, 16000, 16, pattern(102400)));
        QString seenInput;
        // Instead of encoding, the hook writes a 25600-byte output and reports success.
        m_platform.onConvert = [&seenInput](QString in, QString out) -> QCoro::Task<bool> {
            seenInput = in;
            WavFixture::write(out, QByteArray(25600, 'm'));
            co_return true;
        };
        LogCapture log;
        const QString out = runTask(m_audio->convertWavToM4a(wav));
        QCOMPARE(out, m_home.filePath("recording_7.m4a"));
        QCOMPARE(seenInput, wav);
        QVERIFY(!QFile::exists(wav));
        // The input is 44 + 102400 = 102444 bytes, or 100 KB in whole kilobytes, and 25600 bytes
        // is 25 KB; either way the reduction rounds to 75%.
        QVERIFY(log.contains("[AudioService] Converted: 100KB → 25KB (75% reduction)"));
        QVERIFY(log.contains("[AudioService] Deleted original WAV"));
    }

    void m4aSlicingFailsWithoutANativeHandler()
    {
        const QString m4a = file("recording_8.m4a", "not really");
        // Without a segment hook, slicing fails with MissingPluginException; a missing file fails
        // earlier, with its own message.
        QVERIFY(errorOf([&] { runTask(m_audio->segmentM4a(m4a, {{0, 1}})); }).startsWith("MissingPluginException"));
        const QString missing = m_home.filePath("gone.m4a");
        QCOMPARE(errorOf([&] { runTask(m_audio->segmentM4a(missing, {{0, 1}})); }), "M4A not found: " + missing);
    }

    void m4aSlicingSkipsFailedChunksAndCleansUpOnError()
    {
        const QString m4a = file("recording_9.m4a", "m4a");
        int calls = 0;
        bool throwOnThird = false;
        m_platform.onSegment = [&](QString, QString out, double, double) -> QCoro::Task<bool> {
            // Call 1 returns false and is skipped, and call 2 throws only in the second run.
            const int n = calls++;
            if (n == 2 && throwOnThird)
                throw std::runtime_error("PlatformException(segment failed)");
            WavFixture::write(out, "chunk");
            co_return n != 1;
        };
        LogCapture log;
        const auto files = runTask(m_audio->segmentM4a(m4a, {{0, 300}, {300, 600}, {600, 700}}));
        QCOMPARE(files.size(), 2);
        // Chunk names keep their range index, and the skipped chunk's file is not returned.
        QCOMPARE(files[0], tmp() + QString("/m4a_chunk_%1_0.m4a").arg(kMs));
        QVERIFY(log.contains("[AudioService] segmentM4a: chunk 1 failed, skipping"));
        QVERIFY(log.contains("[AudioService] segmentM4a: produced 2/3 chunks from " + m4a));
        // Clears tmp, including the file the failed call wrote, before the throwing run.
        cleanup();
        calls = 0;
        throwOnThird = true;
        QCOMPARE(errorOf([&] {
                     runTask(m_audio->segmentM4a(m4a, {{0, 300}, {300, 600}, {600, 700}}));
                 }),
                 QString("PlatformException(segment failed)"));
        // The exception passes through unchanged, and the two chunks written before it are
        // removed.
        QCOMPARE(QDir(tmp()).entryList(QDir::Files), QStringList{});
    }

    // Interruptions from native code reach the service's stream while it lives, and no longer after.
    void interruptionsFollowTheServiceLife()
    {
        FakeAudioPlatform platform;
        QList<AudioInterruption> seen;
        {
            AudioService audio(platform, std::make_unique<FakeAudioRecorder>());
            connect(&audio, &AudioService::interruption, this, [&seen](const AudioInterruption &e) { seen << e; });
            // interrupt reports whether a live service received the event.
            QVERIFY(platform.interrupt(AudioInterruption::began()));
            QVERIFY(platform.interrupt(AudioInterruption::ended(true)));
        }
        QCOMPARE(seen, (QList<AudioInterruption>{AudioInterruption::began(), AudioInterruption::ended(true)}));
        // Once the service is destroyed, nothing receives the event.
        QVERIFY(!platform.interrupt(AudioInterruption::began()));
    }
};

QTEST_GUILESS_MAIN(AudioServiceTest)
#include "audio_service_test.moc"
