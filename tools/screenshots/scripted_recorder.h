#pragma once

#include "config/audio_providers.h"
#include "core/utils/provider_container.h"
#include "services/audio_recorder.h"
#include "services/audio_service.h"

#include <QFile>

#include <cmath>

namespace norvel {

// A microphone that says a sentence: a level every 80 ms following a slow wave.
class ScriptedRecorder : public AudioRecorder
{
public:
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<void> start(RecorderConfig, QString path) override
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        m_path = path;
        m_recording = true;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        m_recording = false;
        co_return m_path;
    }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> resume() override { co_return; }
    bool isRecording() const override { return m_recording; }

    void speak(int levels)
    {
        for (int i = 0; i < levels; ++i, ++m_n) {
            const double dbfs = -42 + 30 * std::abs(std::sin(m_n * 0.37)) * (0.6 + 0.4 * std::sin(m_n * 0.11));
            Q_EMIT amplitude(dbfs);
        }
    }

private:
    QString m_path;
    bool m_recording = false;
    int m_n = 0;
};

// Gives the container's audio service a scripted microphone; answers it so the pictures can make it speak.
inline ScriptedRecorder *useScriptedRecorder(ProviderContainer &container)
{
    auto owned = std::make_unique<ScriptedRecorder>();
    ScriptedRecorder *recorder = owned.get();
    auto holder = std::make_shared<std::unique_ptr<AudioRecorder>>(std::move(owned));
    container.overrideWith(audioServiceProvider, [holder](ProviderContainer &c) {
        return std::make_shared<AudioService>(c.read(audioPlatformProvider), std::move(*holder));
    });
    return recorder;
}

} // namespace norvel
