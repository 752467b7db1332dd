#include "services/qt_audio_recorder.h"

#include "core/utils/log.h"
#include "services/audio_exceptions.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QMediaDevices>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace norvel {

namespace {
std::atomic<int> g_opening{0};

// The sound library's teardown at exit cannot run under a thread it still holds in a start: end the process
// first, with its status, when one is left (all of ours has been closed by then).
void endIfAnInputHangs(int status, void *)
{
    if (g_opening.load() == 0)
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}

// Run as the application object goes, after the sound library has set up its own teardown at exit: so the
// check above runs before it.
void checkInputsAtExit()
{
    ::on_exit(endIfAnInputHangs, nullptr);
}
} // namespace

// What passes between the recorder and its input thread.
struct AudioInputLink
{
    QMutex mutex;
    // The recorder while it listens; none once it has let the input go.
    QObject *owner = nullptr;
    std::function<void()> onData;
    std::function<void(int error)> onOpened;
    QByteArray pending; // read from the input, not yet taken by the recorder
    bool announced = false;
};

// Owns the QAudioSource on the input thread.
class AudioInputWorker : public QObject
{
public:
    explicit AudioInputWorker(std::shared_ptr<AudioInputLink> link) : m_link(std::move(link)) { }

    // Answers the recorder once the start returns; the thread runs on until close, which the recorder
    // always sends.
    void open(const QAudioDevice &device, const QAudioFormat &format)
    {
        auto *source = new QAudioSource(device, format, this);
        QIODevice *io = source->start(); // waits for the sound server, forever for a suspended input
        g_opening.fetch_sub(1);
        const int error = int(source->error());
        QMutexLocker lock(&m_link->mutex);
        if (!m_link->owner || !io || error != int(QAudio::NoError)) {
            if (io)
                source->stop();
            delete source;
            if (m_link->owner)
                QMetaObject::invokeMethod(m_link->owner, [cb = m_link->onOpened, error] { cb(error); });
            return;
        }
        m_source = source;
        m_io = io;
        connect(io, &QIODevice::readyRead, this, &AudioInputWorker::pull);
        connect(source, &QAudioSource::stateChanged, this, [source](QAudio::State) {
            if (source->error() != QAudio::NoError)
                logLine(QStringLiteral("[AudioService] Audio input error %1").arg(int(source->error())));
        });
        QMetaObject::invokeMethod(m_link->owner, [cb = m_link->onOpened] { cb(int(QAudio::NoError)); });
    }

    void pull()
    {
        if (!m_io)
            return;
        const QByteArray raw = m_io->readAll();
        if (raw.isEmpty())
            return;
        QMutexLocker lock(&m_link->mutex);
        m_link->pending += raw;
        if (m_link->owner && !m_link->announced) {
            m_link->announced = true;
            QMetaObject::invokeMethod(m_link->owner, m_link->onData);
        }
    }

    // Everything the input has buffered goes to the recorder first.
    void suspend()
    {
        pull();
        m_source->suspend();
    }

    // What arrived while suspended is not part of the recording.
    void resume()
    {
        m_io->readAll();
        m_source->resume();
    }

    void close()
    {
        if (m_source) {
            pull();
            m_io->disconnect(this);
            m_source->stop();
            delete m_source;
            m_source = nullptr;
            m_io = nullptr;
        }
        thread()->quit();
    }

private:
    std::shared_ptr<AudioInputLink> m_link;
    QAudioSource *m_source = nullptr;
    QIODevice *m_io = nullptr;
};

QtAudioRecorder::QtAudioRecorder(QObject *parent) : AudioRecorder(parent)
{
    m_levelTimer.setInterval(levelIntervalMs);
    connect(&m_levelTimer, &QTimer::timeout, this, &QtAudioRecorder::emitLevel);
    m_persistTimer.setInterval(headerUpdateMs);
    connect(&m_persistTimer, &QTimer::timeout, this, &QtAudioRecorder::persist);
}

QtAudioRecorder::~QtAudioRecorder()
{
    if (m_input != Input::none)
        finish();
}

int QtAudioRecorder::inputsOpening()
{
    return g_opening.load();
}

QCoro::Task<bool> QtAudioRecorder::hasPermission()
{
    // This platform has no microphone permission; a missing or failing device fails the start instead.
    co_return true;
}

QCoro::Task<void> QtAudioRecorder::start(RecorderConfig config, QString path)
{
    if (m_input != Input::none)
        throw AudioInputException("A recording is already running");
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw AudioInputException("No audio input device available");
    static const bool exitCheck = (qAddPostRoutine(checkInputsAtExit), true);
    Q_UNUSED(exitCheck);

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

    m_link = std::make_shared<AudioInputLink>();
    m_link->owner = this;
    m_link->onData = [this] { readAvailable(); };
    m_link->onOpened = [this](int error) { inputOpened(error); };
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("audio input"));
    auto *worker = new AudioInputWorker(m_link);
    worker->moveToThread(thread);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_thread = thread;
    m_worker = worker;
    m_deviceName = device.description();
    m_input = Input::opening;
    m_paused = false;
    m_ring.assign(size_t(std::max(1, config.sampleRate * config.channels * levelIntervalMs / 1000)), 0);
    m_ringPos = 0;
    m_ringFill = 0;
    g_opening.fetch_add(1);
    thread->start();
    QMetaObject::invokeMethod(worker, [worker, device, format] { worker->open(device, format); });

    QPointer<QtAudioRecorder> self(this);
    if (m_input == Input::opening)
        co_await qCoro(this, &QtAudioRecorder::inputAnswered, std::chrono::milliseconds(openAnswerMs));
    if (!self)
        co_return;
    if (m_input == Input::failed) {
        const int err = m_openError;
        finish();
        QFile::remove(path);
        throw AudioInputException("Audio input " + m_deviceName.toStdString() + " could not be opened (error "
                                  + std::to_string(err) + ")");
    }
    m_levelTimer.start();
    m_persistTimer.start();
}

void QtAudioRecorder::inputOpened(int error)
{
    if (m_input != Input::opening)
        return;
    if (error == int(QAudio::NoError)) {
        m_input = Input::open;
    } else {
        m_input = Input::failed;
        m_openError = error;
        logLine(QStringLiteral("[AudioService] Audio input %1 could not be opened (error %2)")
                    .arg(m_deviceName)
                    .arg(error));
    }
    Q_EMIT inputAnswered();
}

void QtAudioRecorder::releaseInput()
{
    if (m_link) {
        QMutexLocker lock(&m_link->mutex);
        m_link->owner = nullptr;
    }
    m_link.reset();
    m_worker = nullptr;
    m_thread = nullptr;
}

void QtAudioRecorder::readAvailable()
{
    if (!m_link)
        return;
    QByteArray raw;
    {
        QMutexLocker lock(&m_link->mutex);
        raw.swap(m_link->pending);
        m_link->announced = false;
    }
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
    if (m_input == Input::none || m_paused)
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
    if (m_input == Input::none)
        co_return std::nullopt;
    finish();
    co_return m_path;
}

void QtAudioRecorder::finish()
{
    m_levelTimer.stop();
    m_persistTimer.stop();
    if (m_input == Input::open) {
        QMetaObject::invokeMethod(m_worker, &AudioInputWorker::close, Qt::BlockingQueuedConnection);
        // Everything the input had buffered belongs to the recording.
        if (!m_paused)
            readAvailable();
        if (m_thread)
            m_thread->wait();
    } else if (m_worker) {
        // Not waited for: a start the sound system still holds ends first, whenever it does.
        QMetaObject::invokeMethod(m_worker, &AudioInputWorker::close, Qt::QueuedConnection);
    }
    releaseInput();
    consume(m_resampler.drain());
    m_input = Input::none;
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
    if (m_input == Input::none || m_paused)
        co_return;
    if (m_input == Input::open)
        QMetaObject::invokeMethod(m_worker, &AudioInputWorker::suspend, Qt::BlockingQueuedConnection);
    readAvailable();
    m_paused = true;
    m_levelTimer.stop();
    persist();
}

QCoro::Task<void> QtAudioRecorder::resume()
{
    if (m_input == Input::none || !m_paused)
        co_return;
    if (m_input == Input::open)
        QMetaObject::invokeMethod(m_worker, &AudioInputWorker::resume, Qt::BlockingQueuedConnection);
    readAvailable(); // taken while still paused, so dropped
    m_paused = false;
    m_ringFill = 0;
    m_levelTimer.start();
}

} // namespace norvel
