#pragma once

#include "services/audio_recorder.h"

#include <QStringList>

namespace norvel::test {

// A recorder without a microphone: writes an empty file at start, records calls, fails on request.
class FakeAudioRecorder : public AudioRecorder
{
    Q_OBJECT
public:
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> start(RecorderConfig config, QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> resume() override;
    bool isRecording() const override { return recording; }

    void emitLevel(double dbfs) { Q_EMIT amplitude(dbfs); }

    bool permission = true;
    QString failStartWith; // non-empty: start throws this text
    bool recording = false;
    RecorderConfig lastConfig;
    QString lastPath;
    QStringList calls;
};

} // namespace norvel::test
