/*
 * Encodes interleaved 16-bit PCM to AAC-LC in an MP4, fragmented unless setFragmented(false) came
 * before open. open creates the file exclusively and builds the muxer, the encoder, an S16 to
 * planar float resampler, a FIFO, and a reusable frame and packet. write converts samples into the
 * FIFO and encodes each full encoder frame. close pads and drains the remainder, writes the
 * trailer and frees everything. release is the single teardown path, used by open, close and the
 * destructor, so one object can be opened again.
 */
#include "ffmpeg_m4a_encoder.h"

#include "core/utils/scope_guard.h"

#include <QFile>

#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace norvel {

namespace {
std::string avError(int rc)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(rc, buf, sizeof buf);
    return buf;
}

// Turns a negative FFmpeg code into an exception naming the step, followed by FFmpeg's text; zero
// and positive values pass.
void check(int rc, const char *what)
{
    if (rc < 0)
        throw std::runtime_error(std::string(what) + ": " + avError(rc));
}
} // namespace

FfmpegM4aEncoder::~FfmpegM4aEncoder()
{
    // An open file is finished here, but any error is swallowed so the destructor does not throw;
    // release then runs even when close already did.
    if (m_fmt) {
        try {
            close();
        } catch (...) { }
    }
    release();
}

void FfmpegM4aEncoder::open(const QString &path, int sampleRate, int channels, int bitRate)
{
    // Any earlier file is dropped without a trailer before the new one starts.
    release();
    {
        // Exclusive creation: a file already standing at the path is never written over.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw std::runtime_error(("Cannot create " + path + ": " + f.errorString()).toStdString());
    }
    // A failed set-up leaves neither FFmpeg state nor a partial file behind.
    auto undo = onScopeExit([this, &path] {
        release();
        QFile::remove(path);
    });
    m_channels = channels;
    const QByteArray file = QFile::encodeName(path);
    av_log_set_level(AV_LOG_ERROR); // the encoder's statistics are not ours to print
    check(avformat_alloc_output_context2(&m_fmt, nullptr, "mp4", file.constData()), "Cannot set up MP4 output");
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        throw std::runtime_error("No AAC encoder available");
    m_stream = avformat_new_stream(m_fmt, nullptr);
    m_enc = avcodec_alloc_context3(codec);
    if (!m_stream || !m_enc)
        throw std::runtime_error("Out of memory");
    m_enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_enc->sample_rate = sampleRate;
    // Default layout for the channel count, e.g. 1 gives mono.
    av_channel_layout_default(&m_enc->ch_layout, channels);
    m_enc->bit_rate = bitRate;
    m_enc->profile = FF_PROFILE_AAC_LOW;
    m_enc->time_base = AVRational{1, sampleRate};
    // The mp4 muxer wants the codec's setup data in the stream header rather than in each packet.
    if (m_fmt->oformat->flags & AVFMT_GLOBALHEADER)
        m_enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(m_enc, codec, nullptr), "Cannot open the AAC encoder");
    check(avcodec_parameters_from_context(m_stream->codecpar, m_enc), "Cannot set the stream parameters");
    m_stream->time_base = m_enc->time_base;

    // Same rate and layout on both sides: the resampler only turns interleaved S16 into planar
    // float.
    check(swr_alloc_set_opts2(&m_swr, &m_enc->ch_layout, AV_SAMPLE_FMT_FLTP, sampleRate, &m_enc->ch_layout,
                              AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr),
          "Cannot set up the sample converter");
    check(swr_init(m_swr), "Cannot set up the sample converter");
    // The FIFO starts at one encoder frame and grows as writes need it.
    m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, m_enc->frame_size > 0 ? m_enc->frame_size : 1024);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_fifo || !m_frame || !m_packet)
        throw std::runtime_error("Out of memory");

    // Reopens the file created above, after the exclusive creation check has already run.
    check(avio_open(&m_fmt->pb, file.constData(), AVIO_FLAG_WRITE), "Cannot open the output file");
    AVDictionary *opts = nullptr;
    if (m_fragmented) {
        // Fragments of about one second, each with its own moof, behind an empty moov.
        av_dict_set(&opts, "movflags", "+empty_moov+default_base_moof+frag_keyframe", 0);
        av_dict_set(&opts, "frag_duration", "1000000", 0);
    }
    const int rc = avformat_write_header(m_fmt, &opts);
    av_dict_free(&opts);
    check(rc, "Cannot write the M4A header");
    // Set only once the header is in, so close writes a trailer only into a file that has a
    // header.
    m_headerWritten = true;
    // Flushed so the header reaches the file at once, before any audio.
    avio_flush(m_fmt->pb);
    // On success the undo that would remove the file is cancelled.
    undo.dismiss();
}

void FfmpegM4aEncoder::write(const qint16 *samples, int frames)
{
    // Writes before open, after close, or with no frames do nothing.
    if (!m_fmt || frames <= 0)
        return;
    // Converted into the FIFO in place: FLTP planes sized for the incoming frames.
    const int outMax = swr_get_out_samples(m_swr, frames);
    uint8_t **planes = nullptr;
    check(av_samples_alloc_array_and_samples(&planes, nullptr, m_channels, outMax, AV_SAMPLE_FMT_FLTP, 0),
          "Out of memory");
    const auto *in = reinterpret_cast<const uint8_t *>(samples);
    const int got = swr_convert(m_swr, planes, outMax, &in, frames);
    if (got > 0)
        av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(planes), got);
    // The temporary planes are freed before the error check, so a failed conversion does not leak
    // them.
    av_freep(&planes[0]);
    av_freep(&planes);
    check(got, "Sample conversion failed");
    encodeAvailable(false);
}

void FfmpegM4aEncoder::encodeAvailable(bool final)
{
    const int frameSize = m_enc->frame_size > 0 ? m_enc->frame_size : 1024;
    // Only whole frames go out while writing; on close the remainder goes out as one padded frame.
    // E.g. with 1024-sample frames and 2500 samples buffered, writing sends two frames and keeps
    // 452, and close sends a third frame holding 572 samples of silence.
    while (av_audio_fifo_size(m_fifo) >= frameSize || (final && av_audio_fifo_size(m_fifo) > 0)) {
        av_frame_unref(m_frame);
        m_frame->nb_samples = frameSize;
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = m_enc->sample_rate;
        check(av_channel_layout_copy(&m_frame->ch_layout, &m_enc->ch_layout), "Out of memory");
        check(av_frame_get_buffer(m_frame, 0), "Out of memory");
        const int n = av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(m_frame->data), frameSize);
        if (n < frameSize) // the last frame is filled up with silence
            av_samples_set_silence(m_frame->data, n, frameSize - n, m_channels, AV_SAMPLE_FMT_FLTP);
        // Timestamps count samples in the encoder's 1/sampleRate time base, so each frame starts
        // frameSize ticks after the one before.
        m_frame->pts = m_nextPts;
        m_nextPts += frameSize;
        sendFrame(m_frame);
    }
}

void FfmpegM4aEncoder::sendFrame(AVFrame *frame)
{
    // A null frame starts the encoder's drain, after which receive ends with EOF.
    check(avcodec_send_frame(m_enc, frame), "AAC encoding failed");
    for (;;) {
        const int rc = avcodec_receive_packet(m_enc, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            break;
        check(rc, "AAC encoding failed");
        // Encoder ticks are converted to the stream's time base, which the muxer may have changed
        // when the header was written.
        av_packet_rescale_ts(m_packet, m_enc->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        const int wrc = av_interleaved_write_frame(m_fmt, m_packet);
        check(wrc, "Writing the M4A failed");
    }
}

void FfmpegM4aEncoder::flush()
{
    if (!m_fmt || !m_fmt->pb)
        return;
    avio_flush(m_fmt->pb);
    // A failed write of the file (a full disk) only shows in the context's sticky error.
    check(m_fmt->pb->error, "Writing the M4A failed");
}

void FfmpegM4aEncoder::close()
{
    if (!m_fmt)
        return;
    // The error is held so release always runs: a failed close still frees everything and leaves
    // the encoder closed before the error is rethrown.
    std::exception_ptr error;
    try {
        encodeAvailable(true);
        sendFrame(nullptr);
        if (m_headerWritten)
            check(av_write_trailer(m_fmt), "Finishing the M4A failed");
    } catch (...) {
        error = std::current_exception();
    }
    release();
    if (error)
        std::rethrow_exception(error);
}

void FfmpegM4aEncoder::release()
{
    // The I/O context is closed before the format context is freed, because freeing the format
    // context does not close it.
    if (m_fmt) {
        if (m_fmt->pb)
            avio_closep(&m_fmt->pb);
        avformat_free_context(m_fmt);
        m_fmt = nullptr;
    }
    m_stream = nullptr;
    avcodec_free_context(&m_enc);
    swr_free(&m_swr);
    if (m_fifo) {
        av_audio_fifo_free(m_fifo);
        m_fifo = nullptr;
    }
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    // Reset so a later open starts its timestamps at zero.
    m_nextPts = 0;
    m_headerWritten = false;
}

} // namespace norvel
