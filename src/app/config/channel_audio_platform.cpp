/*
 * Implements the audio platform by sending conversion requests over the audio conversion channel
 * and routing native interruption events to a single listener. A call counts as successful only
 * when native code answers with a boolean true. The interruption handler is shared by the whole
 * process. A file-level owner pointer tracks which instance registered it, so only that instance
 * removes it, including from its destructor.
 */
#include "config/channel_audio_platform.h"

#include "core/utils/platform_channels.h"

#include <QVariantMap>

namespace norvel {

namespace {
const ChannelAudioPlatform *g_interruptOwner = nullptr;

bool wrote(const QVariant &answer)
{
    // Any other answer, such as an empty value, a string or the number 1, counts as failure.
    return answer.typeId() == QMetaType::Bool && answer.toBool();
}
} // namespace

ChannelAudioPlatform::ChannelAudioPlatform(PlatformChannels &channels) : m_channels(channels)
{ }

ChannelAudioPlatform::~ChannelAudioPlatform()
{
    // Clearing with an empty listener unregisters the handler only if this instance still owns it.
    setInterruptionListener({});
}

QCoro::Task<bool> ChannelAudioPlatform::convertWavToM4a(QString inputPath, QString outputPath)
{
    QVariantMap args;
    args.insert(QStringLiteral("inputPath"), inputPath);
    args.insert(QStringLiteral("outputPath"), outputPath);
    const QVariant answer = co_await m_channels.invoke(QString::fromLatin1(channels::audioConvert),
                                                       QStringLiteral("convertWavToM4a"), args);
    co_return wrote(answer);
}

QCoro::Task<bool> ChannelAudioPlatform::segmentM4a(QString inputPath, QString outputPath, double startSec,
                                                   double endSec)
{
    QVariantMap args;
    args.insert(QStringLiteral("inputPath"), inputPath);
    args.insert(QStringLiteral("outputPath"), outputPath);
    args.insert(QStringLiteral("startSec"), startSec);
    args.insert(QStringLiteral("endSec"), endSec);
    const QVariant answer
        = co_await m_channels.invoke(QString::fromLatin1(channels::audioConvert), QStringLiteral("segmentM4a"), args);
    co_return wrote(answer);
}

void ChannelAudioPlatform::setInterruptionListener(InterruptionListener listener)
{
    const QString channel = QString::fromLatin1(channels::audioInterrupt);
    if (!listener) {
        // If another instance registered later, its handler stays in place.
        if (g_interruptOwner == this) {
            m_channels.unregisterHandler(channel);
            g_interruptOwner = nullptr;
        }
        return;
    }
    m_channels.registerHandler(
        channel,
        [listener = std::move(listener)](const QString &method, const QVariant &args) -> QCoro::Task<QVariant> {
            // Other methods on the channel get an empty answer and reach no listener.
            if (method != QLatin1String(interruptionMethod))
                co_return QVariant();
            const QVariantMap map = args.toMap();
            const QString event = map.value(QStringLiteral("event")).toString();
            if (event == QLatin1String("began"))
                listener(AudioInterruption::began());
            else if (event == QLatin1String("ended"))
                listener(AudioInterruption::ended(map.value(QStringLiteral("shouldResume")).toBool()));
            co_return QVariant();
        });
    g_interruptOwner = this;
}

} // namespace norvel
