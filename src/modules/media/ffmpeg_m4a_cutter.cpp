/*
 * Produces M4A files from audio in two ways. encode, and cut for input that is not AAC, decode to
 * 16 kHz mono and re-encode a sample window through a non-fragmented FfmpegM4aEncoder. For AAC
 * input, cut copies the compressed packets of the time range into a new MP4 without re-encoding,
 * through a Copy that owns both format contexts. Both paths return an empty string on success or
 * the reason on failure, and they remove an output they created when they fail.
 */
#include "ffmpeg_m4a_cutter.h"

#include "ffmpeg_audio_decoder.h"
#include "ffmpeg_failure.h"
#include "ffmpeg_m4a_encoder.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace norvel {

namespace {

constexpr int kRate = 16000;
// What a chunk of another codec is re-encoded at: the recorder's AAC rate.
constexpr int kReencodeBitRate = 96000;

[[noreturn]] void fail(const std::string &what, int rc = 0)
{
    throwFfmpegFailure(what, rc);
}

// Decodes the input and encodes its 16 kHz samples first..last-1 into a new M4A at `out`; the decoding
// stops once the window is written.
QString encodeWindow(const QString &in, const QString &out, int bitRate, qint64 first, qint64 last)
{
    FfmpegM4aEncoder enc;
    enc.setFragmented(false);
    try {
        enc.open(out, kRate, 1, bitRate);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    // `at` counts the samples received across all chunks, so the current chunk covers at..at+n.
    qint64 at = 0;
    bool done = false;
    QString writeError;
    const QString decodeError = decodeToPcm16kMono(in, [&](const char *data, qint64 size) {
        const auto *samples = reinterpret_cast<const qint16 *>(data);
        const qint64 n = size / 2;
        const qint64 from = std::max(at, first);
        // E.g. with first 16000, last 32000 and a 1024-sample chunk arriving at 15500, from is
        // 16000 and to is 16524, so samples 500..1023 of the chunk are written.
        const qint64 to = std::min(at + n, last);
        at += n;
        try {
            if (to > from)
                enc.write(samples + (from - (at - n)), int(to - from));
        } catch (const std::exception &e) {
            writeError = QString::fromUtf8(e.what());
            return false;
        }
        // Returning false makes the decoder report a failed write; `done` marks that stop as the
        // intended one.
        done = at >= last;
        return !done; // past the window: stop decoding
    });
    // An encoder write error comes first. A decoding error counts only when the window was not
    // reached, since stopping at the window itself makes the decoder report a failure.
    QString why = !writeError.isEmpty() ? writeError : (done ? QString() : decodeError);
    // Nothing past `first` arrived: the input ended before the window began, e.g. a start beyond
    // the end of the audio.
    if (why.isEmpty() && at <= first)
        why = QStringLiteral("No audio in this range");
    // The encoder is closed even after a failure so its file is released before the removal below;
    // a close error is kept only when nothing failed earlier.
    try {
        enc.close();
    } catch (const std::exception &e) {
        if (why.isEmpty())
            why = QString::fromUtf8(e.what());
    }
    if (!why.isEmpty())
        QFile::remove(out);
    return why;
}

struct Copy
{
    AVFormatContext *in = nullptr;
    AVFormatContext *out = nullptr;
    AVPacket *pkt = nullptr;
    AVPacket *preRoll = nullptr;
    // The output's I/O context is closed before the format context is freed, because
    // avformat_free_context does not close pb.
    ~Copy()
    {
        av_packet_free(&pkt);
        av_packet_free(&preRoll);
        if (out) {
            if (out->pb)
                avio_closep(&out->pb);
            avformat_free_context(out);
        }
        avformat_close_input(&in);
    }
};

// AAC packets are copied from the one before the start (the decoder needs it to warm up) to the one
// holding the end; the first packet's negative time and the shortened last one make the muxer write an
// edit list that plays exactly startSec..endSec.
void copyRange(Copy &c, int index, const QString &outPath, double startSec, double endSec, bool &created)
{
    AVStream *ist = c.in->streams[index];
    const AVRational tb = ist->time_base;
    // Seconds to stream ticks, e.g. with a 1/44100 time base, 2.5 s gives 110250.
    const auto toTs = [tb](double sec) { return std::llround(sec * tb.den / tb.num); };
    const qint64 startTs = toTs(startSec);
    const qint64 endTs = toTs(endSec);
    // 1024 samples is assumed when the stream gives no frame size. frameTs is that size in stream
    // ticks, e.g. 1024 at 44100 Hz in a 1/44100 base, and 0 when the rate is unknown.
    const int frameSize = ist->codecpar->frame_size > 0 ? ist->codecpar->frame_size : 1024;
    const qint64 frameTs
        = ist->codecpar->sample_rate > 0 ? av_rescale_q(frameSize, AVRational{1, ist->codecpar->sample_rate}, tb) : 0;

    const QByteArray file = QFile::encodeName(outPath);
    int rc = avformat_alloc_output_context2(&c.out, nullptr, "mp4", file.constData());
    if (rc < 0)
        fail("Cannot set up MP4 output", rc);
    AVStream *ost = avformat_new_stream(c.out, nullptr);
    if (!ost)
        fail("Out of memory");
    if ((rc = avcodec_parameters_copy(ost->codecpar, ist->codecpar)) < 0)
        fail("Cannot copy the stream parameters", rc);
    // The input container's codec tag is cleared so the mp4 muxer chooses its own.
    ost->codecpar->codec_tag = 0;
    ost->time_base = tb;
    {
        // Created exclusively with owner-only permissions before avio_open reopens it, so an
        // existing file is never overwritten; `created` then tells cut to remove it on failure.
        QFile f(outPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            fail(("Cannot create " + outPath + ": " + f.errorString()).toStdString());
        created = true;
    }
    if ((rc = avio_open(&c.out->pb, file.constData(), AVIO_FLAG_WRITE)) < 0)
        fail("Cannot open the output file", rc);
    if ((rc = avformat_write_header(c.out, nullptr)) < 0)
        fail("Cannot write the M4A header", rc);

    c.pkt = av_packet_alloc();
    c.preRoll = av_packet_alloc();
    if (!c.pkt || !c.preRoll)
        fail("Out of memory");
    int written = 0;
    const auto write = [&](AVPacket *p) {
        av_packet_free_side_data(p); // the source's own priming skip does not apply here
        // Times become relative to the cut start, so the pre-roll packet and a packet that begins
        // before startSec get negative pts.
        p->pts -= startTs;
        p->dts = p->pts;
        p->stream_index = ost->index;
        av_packet_rescale_ts(p, tb, ost->time_base);
        const int wrc = av_write_frame(c.out, p);
        av_packet_unref(p);
        if (wrc < 0)
            fail("Writing the M4A failed", wrc);
        ++written;
    };
    while ((rc = av_read_frame(c.in, c.pkt)) >= 0) {
        if (c.pkt->stream_index != index) {
            av_packet_unref(c.pkt);
            continue;
        }
        // Packets without pts fall back to dts, and packets without a duration get one frame's
        // worth.
        if (c.pkt->pts == AV_NOPTS_VALUE)
            c.pkt->pts = c.pkt->dts;
        if (c.pkt->duration <= 0)
            c.pkt->duration = frameTs;
        const qint64 pts = c.pkt->pts;
        // Packets still without a time are skipped; the first one starting at or after endTs ends
        // the copy.
        if (pts == AV_NOPTS_VALUE || pts >= endTs) {
            av_packet_unref(c.pkt);
            if (pts == AV_NOPTS_VALUE)
                continue;
            break;
        }
        // Until the first write, each packet ending at or before startTs replaces the held
        // pre-roll, so only the last one is kept. E.g. with 1024-tick packets and startTs 5000,
        // the packet at 3072 is held and the packet at 4096 is the first in range, written right
        // after it.
        if (written == 0) {
            if (pts + c.pkt->duration <= startTs) {
                av_packet_unref(c.preRoll);
                av_packet_move_ref(c.preRoll, c.pkt);
                continue;
            }
            if (c.preRoll->data)
                write(c.preRoll);
        }
        // E.g. a packet at 9216 lasting 1024 with endTs 10000 is cut to 784 ticks.
        if (pts + c.pkt->duration > endTs)
            c.pkt->duration = endTs - pts;
        write(c.pkt);
    }
    if (rc < 0 && rc != AVERROR_EOF)
        fail("Cannot read the audio file", rc);
    // No packet overlapped the range, e.g. the start lies past the end of the stream.
    if (written == 0)
        fail("No audio in this range");
    if ((rc = av_write_trailer(c.out)) < 0)
        fail("Finishing the M4A failed", rc);
    // avio_closep also clears the pointer, so the Copy destructor does not close it a second time.
    if ((rc = avio_closep(&c.out->pb)) < 0)
        fail("Finishing the M4A failed", rc);
}

} // namespace

QString FfmpegM4aCutter::encode(const QString &inputPath, const QString &outputPath, int bitRate)
{
    return encodeWindow(inputPath, outputPath, bitRate, 0, std::numeric_limits<qint64>::max());
}

QString FfmpegM4aCutter::cut(const QString &inputPath, const QString &outputPath, double startSec, double endSec)
{
    // NaN, infinities, negative starts and empty or reversed ranges are rejected before anything
    // is opened or created.
    if (!std::isfinite(startSec) || !std::isfinite(endSec) || startSec < 0 || endSec <= startSec)
        return QStringLiteral("Invalid range %1..%2 s").arg(startSec).arg(endSec);
    // Sets FFmpeg's process-wide log level, so only errors are printed.
    av_log_set_level(AV_LOG_ERROR);
    bool created = false;
    try {
        Copy c;
        const QByteArray in = QFile::encodeName(inputPath);
        int rc = avformat_open_input(&c.in, in.constData(), nullptr, nullptr);
        if (rc < 0)
            fail("Cannot open the audio file", rc);
        if ((rc = avformat_find_stream_info(c.in, nullptr)) < 0)
            fail("Cannot read the audio file", rc);
        const int index = av_find_best_stream(c.in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0)
            fail("The file has no audio stream", index);
        // Other codecs are re-encoded. The input is closed first because encodeWindow opens it
        // again, and seconds become 16 kHz sample indices, e.g. 1.5..3 s gives 24000..48000.
        if (c.in->streams[index]->codecpar->codec_id != AV_CODEC_ID_AAC) {
            avformat_close_input(&c.in);
            const auto sample = [](double sec) { return qint64(std::llround(sec * kRate)); };
            return encodeWindow(inputPath, outputPath, kReencodeBitRate, sample(startSec), sample(endSec));
        }
        copyRange(c, index, outputPath, startSec, endSec, created);
        return QString();
    } catch (const std::exception &e) {
        // `created` is set only after the exclusive creation succeeds, so a file that already
        // stood at the path is left alone.
        if (created)
            QFile::remove(outputPath);
        return QString::fromUtf8(e.what());
    }
}

} // namespace norvel
