#include "services/audio_decoder.h"

#include "services/audio_exceptions.h"
#include "services/media_codecs.h"
#include "services/wav_writer.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace norvel {

void AudioDecoder::decodeToWav16kMono(const QString &inputPath, const QString &wavPath)
{
    QString why;
    MediaCodecs *codecs = MediaCodecs::get(&why);
    if (!codecs)
        throw AudioFileException(("No audio decoder available: " + why).toStdString());
    WavWriter out;
    if (!out.open(wavPath, 16000, 1, 16, true))
        throw AudioFileException(("Cannot create " + wavPath + ": " + out.errorString()).toStdString());
    const QString error = codecs->decodeToPcm16kMono(
        inputPath, [&out](const char *data, qint64 size) { return out.write(data, size); });
    if (!error.isEmpty())
        throw AudioFileException(error.toStdString());
    if (!out.close())
        throw AudioFileException("Cannot write the converted audio");
}

QCoro::Task<void> AudioDecoder::decodeToWav16kMonoAsync(QString inputPath, QString wavPath)
{
    // Exceptions do not cross QFuture as they are, so the reason comes back as text. The future is named
    // before it is awaited: GCC 12 mishandles temporaries inside a co_await.
    QFuture<QString> work = QtConcurrent::run([inputPath, wavPath] {
        try {
            decodeToWav16kMono(inputPath, wavPath);
            return QString();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    });
    const QString error = co_await work;
    if (!error.isEmpty())
        throw AudioFileException(error.toStdString());
}

} // namespace norvel
