#pragma once

#include "services/audio_platform.h"
#include "services/audio_recorder.h"
#include "services/chunk_plan.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace norvel {

// The microphone recorder and the tools that work on finished audio files.
class AudioService : public QObject
{
    Q_OBJECT
public:
    // Without a recorder, the platform one (QAudioSource on the default input) is used.
    explicit AudioService(AudioPlatform &platform, std::unique_ptr<AudioRecorder> recorder = {},
                          QObject *parent = nullptr);
    ~AudioService() override;

    // Records into a new file in the documents folder: a 16 kHz mono WAV when `wav`, else an AAC M4A.
    [[nodiscard]] QCoro::Task<void> startRecording(bool wav);
    [[nodiscard]] QCoro::Task<std::optional<QString>> stopRecording();
    [[nodiscard]] QCoro::Task<void> pauseRecording();
    [[nodiscard]] QCoro::Task<void> resumeRecording();
    [[nodiscard]] QCoro::Task<bool> hasPermission();
    [[nodiscard]] QCoro::Task<void> dispose();

    bool isRecording() const { return m_isRecording; }
    bool isPaused() const { return m_isPaused; }
    std::optional<QString> currentPath() const { return m_currentPath; }
    // Whether the running recording has had its first samples (see AudioRecorder::capturing).
    bool capturing() const { return m_isRecording && m_recorder->capturing(); }
    // Seconds of audio the running or last recording holds, from the samples written; none when unknown.
    std::optional<double> recordedSeconds() const { return m_recorder->recordedSeconds(); }
    AudioRecorder &recorder() { return *m_recorder; }

    // The M4A made from a WAV, or the WAV's own path when nothing was converted. Never throws.
    // keepWav: the caller deletes the WAV itself once nothing points at it any more.
    [[nodiscard]] QCoro::Task<QString> convertWavToM4a(QString wavPath, bool keepWav = false);
    // Chunk files cut by native code. Throws "M4A not found: " + path or the platform's error.
    [[nodiscard]] QCoro::Task<QList<QString>> segmentM4a(QString path, QList<AudioChunkRange> ranges);
    // Chunk files cut by the RIFF walk, each with the source's header. Throws with the reason.
    [[nodiscard]] QCoro::Task<QList<QString>> segmentWav(QString path, QList<AudioChunkRange> ranges);

    // Bar height (4.0 .. 48.0) for a level in dBFS.
    static double barHeightForDbfs(double dbfs);
    // "<path without its final .wav>.m4a"
    static QString m4aPathFor(const QString &wavPath);

    // Chunk and trimmed files of ours in the temporary folder older than maxAgeMs (left by a crash or a
    // stage that ended early); returns how many were removed. Blocking: call it off the interface thread.
    static int removeStaleTemporaryFiles(qint64 maxAgeMs = 24LL * 3600 * 1000);
    // Removes the files that work made after its stage had already ended, except `keep` and anything
    // outside the temporary folder.
    static void discardLateFiles(const QList<QString> &files, const QString &keep);

Q_SIGNALS:
    // One bar height per recorder level event while recording (the amplitude stream).
    void amplitude(double barHeight);
    // The interruption stream.
    void interruption(const norvel::AudioInterruption &event);
    // The running recording could not be written further; see AudioRecorder::writeFailed.
    void writeFailed(const QString &reason);
    // The running recording's first samples arrived; see AudioRecorder::captureStarted.
    void captureStarted();

private:
    void onRecorderAmplitude(double dbfs);

    AudioPlatform &m_platform;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::optional<QString> m_currentPath;
    bool m_isRecording = false;
    bool m_isPaused = false;
    QMetaObject::Connection m_amplitudeSub;
    QMetaObject::Connection m_writeFailedSub;
    QMetaObject::Connection m_captureSub;
};

} // namespace norvel
