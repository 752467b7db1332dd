/*
 * Tests the WAV chunk walker, the streaming WAV writer and its crash recovery. Byte-level helpers
 * build RIFF files chunk by chunk, so each case controls sizes, padding and truncation exactly.
 * walkBytes feeds them to WavReader::walk through an in-memory QBuffer. The walk's layout fields
 * (format values, data offset and size, copied header, data-size field offset) are checked against
 * those hand-computed offsets. The writer tests write real files and then read them back with
 * WavReader. Failures are injected through WriteFaults, a 64 KiB tmpfs and /dev/full to check the
 * reported error text and the state left on disk.
 */
#include "core/utils/write_faults.h"
#include "services/wav_reader.h"
#include "services/wav_writer.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace norvel;

namespace {
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    // Uses the reader's own little-endian store, so the expected bytes follow its byte order.
    WavReader::putU32(b.data(), v);
    return b;
}
QByteArray le16(quint16 v)
{
    // Low byte first, then high byte: little-endian as RIFF requires.
    return QByteArray(1, char(v & 0xff)) + QByteArray(1, char(v >> 8));
}
QByteArray chunk(const char *id, const QByteArray &body, bool pad = true)
{
    // A chunk is a 4-byte id, a 4-byte body length and the body. The stored length never includes
    // the pad byte.
    QByteArray c = QByteArray(id, 4) + le32(quint32(body.size())) + body;
    // RIFF chunks start on even offsets, so an odd body gets one zero byte. Passing pad=false
    // builds a deliberately misaligned file.
    if (pad && body.size() % 2)
        c.append('\0');
    return c;
}
QByteArray fmtBody(quint16 channels, quint32 rate, quint16 bits, int size = 16)
{
    // PCM format tag 1, then channels, rate, byte rate (rate × channels × bytes per sample), block
    // align and bits. These make 16 bytes.
    QByteArray b = le16(1) + le16(channels) + le32(rate) + le32(rate * channels * (bits / 8))
        + le16(quint16(channels * (bits / 8))) + le16(bits);
    // A size below 16 cuts the fields off, which the "short fmt" row uses. A larger size pads with
    // zeros.
    b.resize(size, '\0');
    return b;
}
QByteArray riff(const QByteArray &chunks, quint32 riffSize = 0)
{
    // The RIFF size counts the 4-byte "WAVE" tag plus every chunk. A non-zero riffSize overrides
    // it, so a stale header can be built.
    return "RIFF" + le32(riffSize ? riffSize : quint32(chunks.size() + 4)) + "WAVE" + chunks;
}
WavLayout walkBytes(const QByteArray &bytes)
{
    // Walking from a QBuffer exercises the parser without touching the disk.
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    return WavReader::walk(buf);
}
} // namespace

class WavReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walkFindsFormatAndData()
    {
        const QByteArray pcm(3200, '\x01');
        const QByteArray file = riff(chunk("fmt ", fmtBody(1, 16000, 16)) + chunk("data", pcm));
        const WavLayout w = walkBytes(file);
        QVERIFY(w.isRiffWave);
        QCOMPARE(w.channels, 1);
        QCOMPARE(w.sampleRate, 16000);
        QCOMPARE(w.bitsPerSample, 16);
        // 12 bytes of RIFF header, then 8 + 16 for fmt, then 8 for the data chunk header: the
        // samples start at 44.
        QCOMPARE(w.dataStart, qint64(44));
        QCOMPARE(w.dataSize, qint64(3200));
        QCOMPARE(w.header, file.left(44));
        // The data chunk's size field sits 4 bytes before its samples.
        QCOMPARE(w.dataSizeOffset, 40);
        // 1 channel × 2 bytes.
        QCOMPARE(w.blockAlign(), 2);
    }

    // A LIST chunk whose text holds "data" must not be taken for the data chunk when sizes are patched.
    void oddListChunkIsPaddedAndDataSizeFoundByWalk()
    {
        // The LIST body contains the letters "data", which a byte search would mistake for the
        // data chunk's id.
        const QByteArray list = "INFOdata_x123"; // 13 bytes, odd
        const QByteArray file
            = riff(chunk("fmt ", fmtBody(1, 16000, 16)) + chunk("LIST", list) + chunk("data", QByteArray(100, 'a')));
        const WavLayout w = walkBytes(file);
        // RIFF 12, fmt 24, LIST header 8, LIST body 13 plus one pad byte, and data header 8: 66
        // bytes.
        QCOMPARE(w.header.size(), 12 + 24 + 8 + 14 + 8);
        // The pad byte follows the 13-byte LIST body at offset 57.
        QCOMPARE(w.header.at(12 + 24 + 8 + 13), '\0');
        QCOMPARE(w.dataSizeOffset, w.header.size() - 4);
        QCOMPARE(w.dataStart, qint64(w.header.size()));
        const QByteArray h = w.headerFor(40);
        // headerFor rewrites the RIFF size as data plus header minus the first 8 bytes: 40 + 66 -
        // 8 = 98.
        QCOMPARE(WavReader::u32(h.constData() + 4), quint32(40 + h.size() - 8));
        // The data size is written at the offset found by the walk (62 here), not at the letters
        // inside LIST.
        QCOMPARE(WavReader::u32(h.constData() + w.dataSizeOffset), 40u);
        // The LIST text is untouched.
        QCOMPARE(h.mid(12 + 24 + 8, 13), list);
    }

    // Each row gives what the walk should report for a broken file: whether it is RIFF/WAVE, the
    // rate, the data offset and the block align. Zero means not found or not usable.
    void malformedFilesEndTheWalkSafely_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("riffWave");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<qint64>("dataStart");
        QTest::addColumn<int>("blockAlign");
        const QByteArray data = chunk("data", QByteArray(64, 'x'));
        // Six bytes is shorter than the 12-byte RIFF header.
        QTest::newRow("too short") << QByteArray("RIFF\0\0") << false << 0 << qint64(0) << 0;
        QTest::newRow("not wave") << ("RIFF" + le32(4) + "AVI ") << false << 0 << qint64(0) << 0;
        // A 10-byte fmt body is too short to trust, so the rate stays 0. The data chunk is still
        // found at 12 + 18 + 8 = 38.
        QTest::newRow("short fmt") << riff(chunk("fmt ", fmtBody(1, 16000, 16, 10)) + data) << true << 0 << qint64(38)
                                   << 0;
        // The rate is read, but block align comes out 0 when there are no channels.
        QTest::newRow("zero channels") << riff(chunk("fmt ", fmtBody(0, 16000, 16)) + data) << true << 16000
                                       << qint64(44) << 0;
        // Four bits is less than one byte per sample, so block align is 0 here as well.
        QTest::newRow("4-bit") << riff(chunk("fmt ", fmtBody(1, 16000, 4)) + data) << true << 16000 << qint64(44) << 0;
        // A chunk whose size runs past the end of the file: no data chunk is found behind it.
        QTest::newRow("chunk past end") << riff(chunk("fmt ", fmtBody(1, 16000, 16)) + "JUNK" + le32(0x7ffffff0) + "ab")
                                        << true << 16000 << qint64(0) << 2;
        // Only three bytes of the data chunk's 8-byte header are present.
        QTest::newRow("head cut") << riff(chunk("fmt ", fmtBody(1, 16000, 16)) + "dat") << true << 16000 << qint64(0)
                                  << 2;
        QTest::newRow("no data") << riff(chunk("fmt ", fmtBody(1, 16000, 16))) << true << 16000 << qint64(0) << 2;
    }
    void malformedFilesEndTheWalkSafely()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, riffWave);
        QFETCH(int, sampleRate);
        QFETCH(qint64, dataStart);
        QFETCH(int, blockAlign);
        const WavLayout w = walkBytes(bytes);
        QCOMPARE(w.isRiffWave, riffWave);
        QCOMPARE(w.sampleRate, sampleRate);
        QCOMPARE(w.dataStart, dataStart);
        QCOMPARE(w.blockAlign(), blockAlign);
        // Whatever the walk finds, the usable data never exceeds the bytes that actually follow
        // the data offset.
        QVERIFY(w.dataAvailable() <= qMax<qint64>(0, bytes.size() - w.dataStart));
    }

    void declaredDataPastEndIsClampedToTheFile()
    {
        const QByteArray file
            = riff(chunk("fmt ", fmtBody(1, 16000, 16)) + "data" + le32(0xFFFFFFFF) + QByteArray(10, 'z'));
        const WavLayout w = walkBytes(file);
        // dataSize keeps the declared value, while dataAvailable is limited to the 10 bytes
        // present.
        QCOMPARE(w.dataSize, qint64(0xFFFFFFFF));
        QCOMPARE(w.dataAvailable(), qint64(10));
    }

    void readRejectsWhatItCannotDecode()
    {
        QTemporaryDir dir;
        const QString p = dir.filePath("bad.wav");
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(riff(chunk("fmt ", fmtBody(0, 16000, 16)) + chunk("data", QByteArray(8, 'x'))));
        f.close();
        // read throws WavFormatException both for a format it cannot decode (zero channels) and
        // for a missing file.
        QVERIFY_THROWS_EXCEPTION(WavFormatException, WavReader::read(p));
        QVERIFY_THROWS_EXCEPTION(WavFormatException, WavReader::read(dir.filePath("missing.wav")));
    }

    // The header is brought up to date while recording, so a file whose writer never closed is whole up
    // to the last update.
    void writerKeepsSizesCurrentWithoutClose()
    {
        QTemporaryDir dir;
        const QString p = dir.filePath("rec.wav");
        // 16000 samples of ±16384 make 32000 bytes, one second at 16 kHz mono.
        auto *w = new WavWriter;
        QVERIFY(w->open(p, 16000, 1, 16));
        QByteArray pcm;
        for (int i = 0; i < 16000; ++i) {
            const qint16 s = qint16(i % 2 ? 16384 : -16384);
            pcm.append(reinterpret_cast<const char *>(&s), 2);
        }
        QVERIFY(w->write(pcm));
        // updateSizes writes the current sizes into the header while the file stays open.
        QVERIFY(w->updateSizes());
        QVERIFY(w->write(QByteArray(100, '\0'))); // after the last update: beyond the declared size
        // The reader trusts the header, so the 100 bytes written after the update are not counted.
        const WavAudio a = WavReader::read(p);
        QCOMPARE(a.sampleRate, 16000);
        QCOMPARE(a.channels, 1);
        QCOMPARE(a.frameCount(), qint64(16000));
        const auto mono = a.monoFloat();
        QCOMPARE(mono.size(), size_t(16000));
        // 16384/32768: the first sample is negative, so -0.5 then 0.5.
        QCOMPARE(mono[0], -0.5f);
        QCOMPARE(mono[1], 0.5f);
        QVERIFY(w->close());
        delete w;
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(44);
        // After close the header counts all data written: 32000 + 100 = 32100 bytes.
        QCOMPARE(head, WavWriter::makeHeader(16000, 1, 16, 32100));
    }

    // A disk that fills mid-recording: the failed write is reported with the system's reason, and the
    // file stays readable up to the samples written before it.
    void writerReportsAFailedWriteOrFlush()
    {
        QTemporaryDir dir;
        const QString p = dir.filePath("rec.wav");
        WavWriter w;
        QVERIFY(w.open(p, 16000, 1, 16));
        // 3200 bytes is 1600 mono 16-bit frames. updateSizes then records them in the header.
        QVERIFY(w.write(QByteArray(3200, '\1')));
        QVERIFY(w.updateSizes());
        // The next write fails with ENOSPC, and errorString must carry the system's text for it.
        WriteFaults::failNext(WriteFaults::Step::Write, ENOSPC);
        QVERIFY(!w.write(QByteArray(3200, '\2')));
        QCOMPARE(w.errorString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        // The sync in updateSizes fails next. close still reports failure afterwards.
        WriteFaults::failNext(WriteFaults::Step::Sync, EIO);
        QVERIFY(!w.updateSizes());
        QVERIFY(!w.close());
        // The header still describes the 1600 frames from the last successful update.
        QCOMPARE(WavReader::read(p).frameCount(), qint64(1600));

        WriteFaults::failNext(WriteFaults::Step::Write, EROFS);
        // When the header write of a new file fails, open fails and leaves no file at that path.
        QVERIFY(!w.open(dir.filePath("next.wav"), 16000, 1, 16));
        QCOMPARE(w.errorString(), QString::fromLocal8Bit(std::strerror(EROFS)));
        QVERIFY(!QFile::exists(dir.filePath("next.wav")));
    }

    // On a real disk that fills up (a small tmpfs; needs the right to mount one): what reached the disk
    // is what the header describes, in whole sample frames, and the header itself is intact.
    void writerOnAFullDiskDescribesWhatItWrote()
    {
        QTemporaryDir dir;
        // Skipped where mounting is not permitted. The guard below unmounts on every exit path.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", dir.path()}) != 0)
            QSKIP("mounting a tmpfs is not allowed here");
        auto unmount = qScopeGuard([&] { QProcess::execute("umount", {dir.path()}); });
        const QString p = dir.filePath("rec.wav");
        WavWriter w;
        QVERIFY(w.open(p, 16000, 1, 16));
        int writes = 0;
        // 1001-byte writes are odd, so the disk can fill in the middle of a sample. The 200-write
        // cap bounds the loop if it never fills.
        while (writes < 200 && w.write(QByteArray(1001, '\3')))
            ++writes;
        QVERIFY2(writes < 200, "the disk never filled");
        QCOMPARE(w.errorString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        // After a failure the writer refuses further writes.
        QVERIFY(!w.write(QByteArray(2, '\3'))); // nothing more after a failure
        QVERIFY(!w.close());

        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        // Every write that reported success reached the disk, so the file holds at least 44 + 1001
        // × writes bytes.
        QVERIFY(all.size() > 44 + 1001 * writes - 1);
        // The header counts only whole 2-byte frames, so an odd trailing byte is dropped from the
        // declared size.
        const qint64 whole = (all.size() - 44) / 2 * 2;
        QCOMPARE(all.left(44), WavWriter::makeHeader(16000, 1, 16, quint32(whole)));
        QCOMPARE(WavReader::read(p).frameCount(), whole / 2);
    }

    // A recording cut off by a crash: its sizes are brought up to the whole frames its file holds, wherever
    // its data chunk stands; a file that is no WAV with a data chunk is left as it is.
    void describeAllSamplesCoversWhatTheFileHolds_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("ok");
        const QByteArray mono = chunk("fmt ", fmtBody(1, 16000, 16));
        const QByteArray stereo = chunk("fmt ", fmtBody(2, 16000, 16));
        // A 3-byte LIST body is padded to 4, making a 12-byte chunk in front of the data.
        const QByteArray list = chunk("LIST", "odd");
        const QByteArray samples(10, 's');
        // Builds a file whose data chunk declares 'declared' bytes but holds 'held'. riffSize = 0
        // lets riff() compute the correct total.
        const auto file = [&](const QByteArray &head, quint32 declared, const QByteArray &held, quint32 riffSize = 0) {
            return riff(head + "data" + le32(declared) + held, riffSize);
        };
        // RIFF size 4 + 24 + 8 + 6 matches the stale declared 6 bytes. Both are raised to cover
        // all 10 bytes.
        QTest::newRow("header behind the samples")
            << file(mono, 6, samples, 4 + 24 + 8 + 6) << file(mono, 10, samples) << true;
        QTest::newRow("header never updated") << file(mono, 0, samples, 36) << file(mono, 10, samples) << true;
        QTest::newRow("declared past the end") << file(mono, 0xFFFFFFFF, samples) << file(mono, 10, samples) << true;
        // Stereo 16-bit frames are 4 bytes, so 10 bytes hold two whole frames: 8 bytes, and RIFF
        // size 4 + 24 + 8 + 8 = 44.
        QTest::newRow("cut inside a frame") << file(stereo, 4, samples, 40) << file(stereo, 8, samples, 44) << true;
        QTest::newRow("a chunk before the data")
            << file(mono + list, 2, samples, 4 + 24 + 12 + 8 + 2) << file(mono + list, 10, samples) << true;
        QTest::newRow("already right") << file(mono, 10, samples) << file(mono, 10, samples) << true;
        // Files without a data chunk, or that are not WAV, make describeAllSamples return false
        // and are left byte for byte unchanged.
        QTest::newRow("no data chunk") << riff(mono) << riff(mono) << false;
        QTest::newRow("not a WAV") << QByteArray("ftypM4A ") + samples << QByteArray("ftypM4A ") + samples << false;
    }
    void describeAllSamplesCoversWhatTheFileHolds()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString p = dir.filePath("rec.wav");
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();
        // describeAllSamples rewrites the file on disk, which is then reread below.
        QCOMPARE(WavWriter::describeAllSamples(p), ok);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), after);
        // A missing file also returns false.
        QVERIFY(!WavWriter::describeAllSamples(dir.filePath("missing.wav")));
    }

    void writerRefusesToReuseAnExistingFile()
    {
        QTemporaryDir dir;
        const QString p = dir.filePath("x.wav");
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        WavWriter w;
        // The fifth argument makes open refuse a path that already exists, even an empty file.
        QVERIFY(!w.open(p, 16000, 1, 16, true));
        // A header that cannot be written (a full disk) leaves the writer closed, with the reason.
        if (QFileInfo::exists("/dev/full")) {
            // Writes to /dev/full fail for lack of space, so the header write fails and the writer
            // stays closed.
            QVERIFY(!w.open("/dev/full", 16000, 1, 16, false));
            QVERIFY(!w.isOpen());
            QVERIFY(w.errorString().contains("space", Qt::CaseInsensitive));
            // The failed open does not remove the path it was given.
            QVERIFY(QFileInfo::exists("/dev/full"));
        }
    }
};

QTEST_GUILESS_MAIN(WavReaderTest)
#include "wav_reader_test.moc"
