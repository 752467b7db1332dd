/*
 * Checks the audio platform that talks to native code over platform channels. Conversion calls
 * must reach the audioConvert handler with the exact method names and argument maps, and only a
 * boolean true reply counts as success. Interruption events on the audioInterrupt channel must
 * reach the listener set on the platform. The handler's registration on that channel lasts only
 * while there is a listener and the platform exists.
 */
#include "config/channel_audio_platform.h"
#include "core/utils/platform_channels.h"
#include "coro_test.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class ChannelAudioPlatformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The calls go out as the native side reads them; only a true answer counts as a written file.
    void conversionCallsCarryTheirArguments_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("wrote");
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        // The string "true" is not a flag and must not count as success.
        QTest::newRow("not a flag") << QVariant(QStringLiteral("true")) << false;
        // An invalid QVariant, as from a handler that returns nothing.
        QTest::newRow("nothing") << QVariant() << false;
    }
    void conversionCallsCarryTheirArguments()
    {
        QFETCH(QVariant, answer);
        PlatformChannels bus;
        QStringList methods;
        QList<QVariantMap> args;
        bus.registerHandler(QString::fromLatin1(channels::audioConvert),
                            [&](const QString &method, const QVariant &a) -> QCoro::Task<QVariant> {
                                methods << method;
                                args << a.toMap();
                                const QVariant reply = answer; // GCC 12 would move from the captured one
                                co_return reply;
                            });
        ChannelAudioPlatform platform(bus);
        // QTEST compares with the row's "wrote" column; both calls get the same answer, so both
        // must match it.
        QTEST(runTask(platform.convertWavToM4a("/in.wav", "/out.m4a")), "wrote");
        QTEST(runTask(platform.segmentM4a("/in.m4a", "/chunk.m4a", 1.5, 7.25)), "wrote");
        QCOMPARE(methods, (QStringList{"convertWavToM4a", "segmentM4a"}));
        // These keys are the names the native side reads; the segment call also carries its start
        // and end in seconds.
        QCOMPARE(args[0], (QVariantMap{{"inputPath", "/in.wav"}, {"outputPath", "/out.m4a"}}));
        QCOMPARE(
            args[1],
            (QVariantMap{{"inputPath", "/in.m4a"}, {"outputPath", "/chunk.m4a"}, {"startSec", 1.5}, {"endSec", 7.25}}));
    }

    // Interruptions reach the listener set last; clearing it, or the platform going, leaves the channel.
    void interruptionsReachTheListener()
    {
        PlatformChannels bus;
        const QString channel = QString::fromLatin1(channels::audioInterrupt);
        const QString method = QLatin1String(ChannelAudioPlatform::interruptionMethod);
        QList<AudioInterruption> seen;
        {
            ChannelAudioPlatform platform(bus);
            platform.setInterruptionListener([&seen](const AudioInterruption &e) { seen << e; });
            runTask(bus.invoke(channel, method, QVariantMap{{"event", "began"}}));
            runTask(bus.invoke(channel, method, QVariantMap{{"event", "ended"}, {"shouldResume", true}}));
            // Another method name on the same channel is ignored, so seen holds only the two
            // events above.
            runTask(bus.invoke(channel, "other", QVariantMap{{"event", "began"}}));
            QCOMPARE(seen, (QList<AudioInterruption>{AudioInterruption::began(), AudioInterruption::ended(true)}));
            // An empty listener takes the handler off the channel instead of leaving one that does
            // nothing.
            platform.setInterruptionListener({});
            QVERIFY(!bus.hasHandler(channel));
            platform.setInterruptionListener([&seen](const AudioInterruption &e) { seen << e; });
            QVERIFY(bus.hasHandler(channel));
        }
        // Destroying the platform at the end of the block unregisters the handler too.
        QVERIFY(!bus.hasHandler(channel));
    }
};

QTEST_GUILESS_MAIN(ChannelAudioPlatformTest)
#include "channel_audio_platform_test.moc"
