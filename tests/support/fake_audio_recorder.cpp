/*
 * Carries out the scripted recorder calls, appending each call's name to calls before anything
 * else, so even failing calls are recorded.
 */
#include "fake_audio_recorder.h"

#include <QFile>

#include <stdexcept>

namespace norvel::test {

QCoro::Task<bool> FakeAudioRecorder::hasPermission()
{
    calls << "hasPermission";
    co_return permission;
}

QCoro::Task<void> FakeAudioRecorder::start(RecorderConfig config, QString path)
{
    calls << "start";
    // A failing start leaves lastConfig, lastPath and recording as they were.
    if (!failStartWith.isEmpty())
        throw std::runtime_error(failStartWith.toStdString());
    lastConfig = config;
    lastPath = path;
    // Writes the four bytes "fake" so the path exists as a file for code that checks it after
    // recording.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("fake");
    recording = true;
    co_return;
}

QCoro::Task<std::optional<QString>> FakeAudioRecorder::stop()
{
    calls << "stop";
    // Stop without a recording in progress answers nullopt, and a second stop after a first also
    // answers nullopt.
    if (!recording)
        co_return std::nullopt;
    recording = false;
    co_return lastPath;
}

QCoro::Task<void> FakeAudioRecorder::pause()
{
    calls << "pause";
    co_return;
}

QCoro::Task<void> FakeAudioRecorder::resume()
{
    calls << "resume";
    co_return;
}

} // namespace norvel::test
