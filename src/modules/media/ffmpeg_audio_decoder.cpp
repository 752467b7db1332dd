/*
 * Opens an audio file with libavformat, picks its best audio stream and decodes it with
 * libavcodec. Each frame is resampled through libswresample to 16 kHz mono signed 16-bit samples,
 * which are pushed to the caller's sink chunk by chunk. Decoder owns every FFmpeg object and frees
 * them when decodeOrThrow leaves, whether it returns or throws. Every failure throws through
 * throwFfmpegFailure, and the public function turns the exception into its message, so callers
 * only ever see a string.
 */
#include "ffmpeg_audio_decoder.h"

#include "ffmpeg_failure.h"

#include <QByteArray>

#include <algorithm>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

namespace norvel {

namespace {

constexpr int kRate = 16000;

[[noreturn]] void fail(const std::string &what, int rc = 0)
{
    throwFfmpegFailure(what, rc);
}

struct Decoder
{
    AVFormatContext *fmt = nullptr;
    AVCodecContext *dec = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *pkt = nullptr;
    AVFrame *frame = nullptr;
    // Runs on every exit from decodeOrThrow, normal or by exception, so whatever was allocated so
    // far is freed.
    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&pkt);
        swr_free(&swr);
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }
};

void writeConverted(Decoder &d, const PcmSink &out, const AVFrame *frame)
{
    // A null frame drains the resampler: with zero input samples, only the samples it still holds
    // are converted.
    const int inSamples = frame ? frame->nb_samples : 0;
    const int maxOut = swr_get_out_samples(d.swr, inSamples);
    if (maxOut <= 0)
        return;
    // Two bytes per mono S16 sample; swr_get_out_samples gives an upper bound, e.g. 1024 input
    // samples at 48 kHz give at most about 342 plus whatever the resampler had buffered.
    QByteArray buf(qsizetype(maxOut) * 2, Qt::Uninitialized);
    auto *outPtr = reinterpret_cast<uint8_t *>(buf.data());
    const int got = swr_convert(d.swr, &outPtr, maxOut,
                                frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr, inSamples);
    if (got < 0)
        fail("Cannot convert audio samples", got);
    // A sink that returns false stops the decoding with an exception; this is how a caller ends it
    // early.
    if (got > 0 && !out(buf.constData(), qint64(got) * 2))
        fail("Cannot write the converted audio");
}

void receiveFrames(Decoder &d, const PcmSink &out)
{
    // Takes every frame the decoder has ready; EAGAIN means it wants another packet, and EOF means
    // the final drain is complete.
    while (true) {
        const int rc = avcodec_receive_frame(d.dec, d.frame);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return;
        if (rc < 0)
            fail("Cannot decode the audio", rc);
        writeConverted(d, out, d.frame);
        av_frame_unref(d.frame);
    }
}

void decodeOrThrow(const QString &inputPath, const PcmSink &out)
{
    Decoder d;
    const QByteArray in = inputPath.toUtf8();
    int rc = avformat_open_input(&d.fmt, in.constData(), nullptr, nullptr);
    if (rc < 0)
        fail("Cannot open the audio file", rc);
    if ((rc = avformat_find_stream_info(d.fmt, nullptr)) < 0)
        fail("Cannot read the audio file", rc);
    const AVCodec *codec = nullptr;
    const int stream = av_find_best_stream(d.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        fail("The file has no audio stream", stream);
    d.dec = avcodec_alloc_context3(codec);
    if (!d.dec)
        fail("Out of memory");
    if ((rc = avcodec_parameters_to_context(d.dec, d.fmt->streams[stream]->codecpar)) < 0)
        fail("Cannot read the audio format", rc);
    if ((rc = avcodec_open2(d.dec, codec, nullptr)) < 0)
        fail("Cannot open the audio decoder", rc);
    // A stream with no channel order gets the default layout for its channel count, at least one,
    // so the resampler has a usable input layout.
    if (d.dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&d.dec->ch_layout, std::max(1, d.dec->ch_layout.nb_channels));

    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // Input rate, layout and format come from the opened decoder; the output is fixed at mono S16
    // at kRate.
    if ((rc = swr_alloc_set_opts2(&d.swr, &mono, AV_SAMPLE_FMT_S16, kRate, &d.dec->ch_layout, d.dec->sample_fmt,
                                  d.dec->sample_rate, 0, nullptr))
            < 0
        || (rc = swr_init(d.swr)) < 0)
        fail("Cannot set up the sample converter", rc);
    d.pkt = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.pkt || !d.frame)
        fail("Out of memory");

    // Packets of other streams are only released.
    while ((rc = av_read_frame(d.fmt, d.pkt)) >= 0) {
        if (d.pkt->stream_index == stream) {
            const int sent = avcodec_send_packet(d.dec, d.pkt);
            // A damaged packet is skipped, as a player would.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(d.pkt);
                fail("Cannot decode the audio", sent);
            }
            receiveFrames(d, out);
        }
        av_packet_unref(d.pkt);
    }
    // Anything but end of file from the reader counts as a read error.
    if (rc != AVERROR_EOF)
        fail("Cannot read the audio file", rc);
    // A null packet puts the decoder into draining mode, the remaining frames are received, and a
    // last null-frame conversion empties the resampler's delay.
    avcodec_send_packet(d.dec, nullptr);
    receiveFrames(d, out);
    writeConverted(d, out, nullptr);
}

} // namespace

QString decodeToPcm16kMono(const QString &inputPath, const PcmSink &sink)
{
    try {
        decodeOrThrow(inputPath, sink);
        return QString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace norvel
