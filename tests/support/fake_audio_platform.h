#pragma once

#include "core/utils/platform_channels.h"
#include "services/audio_platform.h"

#include <functional>

namespace norvel::test {

// Native audio code as a test scripts it. A call without a script fails as on a host with no converter.
class FakeAudioPlatform : public AudioPlatform
{
public:
    std::function<QCoro::Task<bool>(QString inputPath, QString outputPath)> onConvert;
    std::function<QCoro::Task<bool>(QString inputPath, QString outputPath, double startSec, double endSec)> onSegment;

    QCoro::Task<bool> convertWavToM4a(QString inputPath, QString outputPath) override
    {
        if (!onConvert)
            throw MissingPluginException(QString::fromLatin1(channels::audioConvert),
                                         QStringLiteral("convertWavToM4a"));
        auto answer = onConvert(inputPath, outputPath);
        co_return co_await std::move(answer);
    }

    QCoro::Task<bool> segmentM4a(QString inputPath, QString outputPath, double startSec, double endSec) override
    {
        if (!onSegment)
            throw MissingPluginException(QString::fromLatin1(channels::audioConvert), QStringLiteral("segmentM4a"));
        auto answer = onSegment(inputPath, outputPath, startSec, endSec);
        co_return co_await std::move(answer);
    }

    void setInterruptionListener(InterruptionListener listener) override { m_listener = std::move(listener); }

    // Native code reporting an interruption; false when nobody listens.
    bool interrupt(const AudioInterruption &event)
    {
        if (!m_listener)
            return false;
        m_listener(event);
        return true;
    }

private:
    InterruptionListener m_listener;
};

} // namespace norvel::test
