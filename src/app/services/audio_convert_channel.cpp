/*
 * Carries out the audio conversion channel's two methods. handle checks the method name and
 * argument map, runs convertWavToM4a or segmentM4a on a QtConcurrent worker, and answers true or
 * false. Both methods go through writeThroughTwin, which checks the input and fetches the media
 * codecs. It then has the codec write to outputPath plus ".part" and commits that file onto
 * outputPath with AtomicFile. A failure removes the twin and comes back as text, which handle
 * logs.
 */
#include "services/audio_convert_channel.h"

#include "core/utils/atomic_file.h"
#include "core/utils/log.h"
#include "core/utils/platform_channels.h"
#include "services/audio_recorder.h"
#include "services/media_codecs.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace norvel {

namespace {

// Writes through a twin beside the target, so a cut-off or failed run never leaves half a file at outputPath.
QString writeThroughTwin(const QString &inputPath, const QString &outputPath,
                         const std::function<QString(MediaCodecs &, const QString &twin)> &work)
{
    // Checked first, so a missing input returns before the codecs are loaded or any file is
    // touched.
    if (!QFileInfo(inputPath).isFile())
        return QStringLiteral("Input not found: ") + inputPath;
    QString why;
    MediaCodecs *codecs = MediaCodecs::get(&why);
    if (!codecs)
        return QStringLiteral("No audio codecs available: ") + why;
    const QString twin = outputPath + QStringLiteral(".part");
    QFile::remove(twin); // left by a run the program did not survive
    // The work answers empty on success; only then is the twin opened and committed.
    why = work(*codecs, twin);
    if (why.isEmpty()) {
        try {
            QFile f(twin);
            // AtomicFile::commit takes an open QFile, so the twin is reopened; ReadWrite keeps
            // what the codec wrote instead of truncating it.
            if (!f.open(QIODevice::ReadWrite))
                throw FileWriteException(QStringLiteral("Cannot open ") + twin + QStringLiteral(": ")
                                         + f.errorString());
            AtomicFile::commit(f, outputPath);
        } catch (const FileWriteException &e) {
            why = QString::fromUtf8(e.what());
        }
    }
    // This runs after a codec failure as well as a failed commit, so no reported failure leaves a
    // .part file behind.
    if (!why.isEmpty())
        QFile::remove(twin);
    return why;
}

} // namespace

QString AudioConvertChannel::convertWavToM4a(const QString &inputPath, const QString &outputPath)
{
    return writeThroughTwin(inputPath, outputPath, [&](MediaCodecs &codecs, const QString &twin) {
        // The bit rate is the recorder's M4A setting.
        return codecs.encodeToM4a(inputPath, twin, RecorderConfig::m4a().bitRate);
    });
}

QString AudioConvertChannel::segmentM4a(const QString &inputPath, const QString &outputPath, double startSec,
                                        double endSec)
{
    return writeThroughTwin(inputPath, outputPath, [&](MediaCodecs &codecs, const QString &twin) {
        return codecs.cutToM4a(inputPath, twin, startSec, endSec);
    });
}

void AudioConvertChannel::registerOn(PlatformChannels &channels)
{
    channels.registerHandler(QString::fromLatin1(channels::audioConvert),
                             [](const QString &method, const QVariant &args) { return handle(method, args); });
}

QCoro::Task<QVariant> AudioConvertChannel::handle(QString method, QVariant args)
{
    // A method other than the two throws MissingPluginException rather than answering false.
    const bool convert = method == QLatin1String("convertWavToM4a");
    if (!convert && method != QLatin1String("segmentM4a"))
        throw MissingPluginException(QString::fromLatin1(channels::audioConvert), method);
    const QVariantMap map = args.toMap();
    const QVariant in = map.value(QStringLiteral("inputPath"));
    const QVariant out = map.value(QStringLiteral("outputPath"));
    const QVariant start = map.value(QStringLiteral("startSec"));
    const QVariant end = map.value(QStringLiteral("endSec"));
    // Times may arrive as Double, Int or LongLong; text such as "1.5" is refused.
    const auto isNumber = [](const QVariant &v) {
        return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
    };
    // convertWavToM4a does not use startSec and endSec, so they are checked only for segmentM4a.
    // Malformed arguments answer false rather than throwing.
    if (in.typeId() != QMetaType::QString || out.typeId() != QMetaType::QString
        || (!convert && (!isNumber(start) || !isNumber(end)))) {
        logLine(QStringLiteral("[AudioConvert] ") + method + QStringLiteral(": malformed arguments"));
        co_return QVariant(false);
    }
    const QString inPath = in.toString();
    const QString outPath = out.toString();
    // For a conversion the absent times become 0.0 and go unused.
    const double startSec = start.toDouble();
    const double endSec = end.toDouble();
    // Named before it is awaited: GCC 12 mishandles temporaries inside a co_await.
    QFuture<QString> work = QtConcurrent::run(
        [=] { return convert ? convertWavToM4a(inPath, outPath) : segmentM4a(inPath, outPath, startSec, endSec); });
    const QString why = co_await work;
    if (!why.isEmpty()) {
        logLine(QStringLiteral("[AudioConvert] ") + method + QStringLiteral(" failed: ") + why);
        co_return QVariant(false);
    }
    co_return QVariant(true);
}

} // namespace norvel
