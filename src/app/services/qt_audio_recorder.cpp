#include "services/qt_audio_recorder.h"

#include "core/utils/log.h"
#include "services/audio_exceptions.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QFile>
#include <QMediaDevices>

#include <cmath>
#include <stdexcept>

namespace norvel {

QtAudioRecorder::QtAudioRecorder(QObject *parent) : AudioRecorder(parent)
{
    m_levelTimer.setInterval(levelIntervalMs);
    connect(&m_levelTimer, &QTimer::timeout, this, &QtAudioRecorder::emitLevel);
    m_persistTimer.setInterval(headerUpdateMs);
    connect(&m_persistTimer, &QTimer::timeout, this, &QtAudioRecorder::persist);
}

QtAudioRecorder::~QtAudioRecorder()
{
    if (m_source)
        finish();
}

QCoro::Task<bool> QtAudioRecorder::hasPermission()
{
    // This platform has no microphone permission; a missing or failing device fails the start instead.
    co_return true;
}

QCoro::Task<void> QtAudioRecorder::start(RecorderConfig config, QString path)
{
    if (m_source)
        throw AudioInputException("A recording is already running");
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw AudioInputException("No audio input device available");

    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        // Take what the device offers and convert it ourselves.
        format = device.preferredFormat();
        QAudioFormat int16 = format;
        int16.setSampleFormat(QAudioFormat::Int16);
        if (device.isFormatSupported(int16))
            format = int16;
    }
    if (!m_resampler.open(format, config.sampleRate, config.channels))
        throw AudioInputException("Unsupported input format of " + device.description().toStdString());

    m_config = config;
    m_path = path;
    m_writeFailed = false;
    m_captured = false;
    m_framesWritten = 0;
    if (config.encoder == RecorderConfig::Encoder::pcm16Wav) {
        if (!m_wav.open(path, config.sampleRate, config.channels, 16, true))
            throw AudioFileException(("Cannot create " + path + ": " + m_wav.errorString()).toStdString());
    } else {
        m_m4a = std::make_unique<M4aEncoder>();
        m_m4a->open(path, config.sampleRate, config.channels, config.bitRate); // throws with the reason
    }

    auto *source = new QAudioSource(device, format, this);
    QIODevice *io = source->start();
    if (!io || source->error() != QAudio::NoError) {
        const int err = int(source->error());
        delete source;
        if (m_wav.isOpen())
            m_wav.close();
        if (m_m4a) {
            try {
                m_m4a->close();
            } catch (...) {
                logCaught(QStringLiteral("[AudioService] Closing the M4A failed: "));
            }
            m_m4a.reset();
        }
        QFile::remove(path);
        throw AudioInputException("Audio input " + device.description().toStdString() + " could not be opened (error "
                                  + std::to_string(err) + ")");
    }
    m_source = source;
    m_io = io;
    m_paused = false;
    connect(io, &QIODevice::readyRead, this, &QtAudioRecorder::readAvailable);
    connect(source, &QAudioSource::stateChanged, this, [this](QAudio::State) {
        if (m_source && m_source->error() != QAudio::NoError)
            logLine(QStringLiteral("[AudioService] Audio input error %1").arg(int(m_source->error())));
    });
    m_ring.assign(size_t(std::max(1, config.sampleRate * config.channels * levelIntervalMs / 1000)), 0);
    m_ringPos = 0;
    m_ringFill = 0;
    m_levelTimer.start();
    m_persistTimer.start();
    co_return;
}

void QtAudioRecorder::readAvailable()
{
    if (!m_io)
        return;
    const QByteArray raw = m_io->readAll();
    if (raw.isEmpty() || m_paused) // what arrives while paused is not part of the recording
        return;
    consume(m_resampler.convert(raw));
}

void QtAudioRecorder::consume(const QByteArray &pcm)
{
    if (pcm.isEmpty())
        return;
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    for (qsizetype i = 0; i < n; ++i) {
        m_ring[m_ringPos] = s[i];
        m_ringPos = (m_ringPos + 1) % m_ring.size();
    }
    m_ringFill = std::min(m_ring.size(), m_ringFill + size_t(n));
    if (!m_captured) {
        // The input opens well after the tap on some systems; the owner starts its clock only now.
        m_captured = true;
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT captureStarted(); }, Qt::QueuedConnection);
    }
    if (m_writeFailed)
        return; // the level still follows the input
    try {
        if (m_wav.isOpen()) {
            const bool written = m_wav.write(pcm);
            // Whole frames on disk, as the header names them, also after a write cut short.
            m_framesWritten = m_wav.dataBytes() / (qint64(sizeof(qint16)) * m_config.channels);
            if (!written)
                failWriting(m_wav.errorString());
        } else if (m_m4a) {
            const int frames = int(n / m_config.channels);
            m_m4a->write(s, frames);
            m_framesWritten += frames;
        }
    } catch (const std::exception &e) {
        failWriting(QString::fromUtf8(e.what()));
    }
}

std::optional<double> QtAudioRecorder::recordedSeconds() const
{
    if (m_config.sampleRate < 1)
        return std::nullopt;
    return double(m_framesWritten) / m_config.sampleRate;
}

void QtAudioRecorder::failWriting(const QString &reason)
{
    if (m_writeFailed)
        return;
    m_writeFailed = true;
    logLine("[AudioService] Writing the recording failed: " + reason);
    // Not from inside the input's callback: the owner may stop the recorder at once.
    QMetaObject::invokeMethod(
        this, [this, reason] { Q_EMIT writeFailed(reason); }, Qt::QueuedConnection);
}

void QtAudioRecorder::emitLevel()
{
    if (!m_source || m_paused)
        return;
    double sum = 0;
    for (size_t i = 0; i < m_ringFill; ++i) {
        const double v = m_ring[i] / 32768.0;
        sum += v * v;
    }
    const double rms = m_ringFill ? std::sqrt(sum / double(m_ringFill)) : 0.0;
    Q_EMIT amplitude(rms > 0 ? 20.0 * std::log10(rms) : -160.0);
}

void QtAudioRecorder::persist()
{
    if (m_writeFailed)
        return;
    try {
        if (m_wav.isOpen()) {
            if (!m_wav.updateSizes())
                failWriting(m_wav.errorString());
        } else if (m_m4a) {
            m_m4a->flush();
        }
    } catch (const std::exception &e) {
        failWriting(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<QString>> QtAudioRecorder::stop()
{
    if (!m_source)
        co_return std::nullopt;
    finish();
    co_return m_path;
}

void QtAudioRecorder::finish()
{
    m_levelTimer.stop();
    m_persistTimer.stop();
    // Everything the input has buffered belongs to the recording.
    if (!m_paused)
        readAvailable();
    consume(m_resampler.drain());
    if (m_io)
        m_io->disconnect(this);
    m_source->stop();
    m_source->disconnect(this);
    m_source->deleteLater();
    m_source = nullptr;
    m_io = nullptr;
    m_paused = false;
    if (m_wav.isOpen() && !m_wav.close())
        logLine("[AudioService] Finishing the WAV failed: " + m_wav.errorString());
    if (m_m4a) {
        try {
            m_m4a->close();
        } catch (const std::exception &e) {
            logLine("[AudioService] Finishing the M4A failed: " + QString::fromStdString(e.what()));
        }
        m_m4a.reset();
    }
}

QCoro::Task<void> QtAudioRecorder::pause()
{
    if (!m_source || m_paused)
        co_return;
    readAvailable();
    m_source->suspend();
    m_paused = true;
    m_levelTimer.stop();
    persist();
}

QCoro::Task<void> QtAudioRecorder::resume()
{
    if (!m_source || !m_paused)
        co_return;
    // What arrived while suspended is not part of the recording.
    if (m_io)
        m_io->readAll();
    m_source->resume();
    m_paused = false;
    m_ringFill = 0;
    m_levelTimer.start();
}

} // namespace norvel
