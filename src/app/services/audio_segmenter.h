#pragma once

#include "services/audio_service.h"
#include "services/chunk_plan.h"
#include "services/vad_service.h"

#include <optional>

namespace norvel {

// Plans how a long recording is cut into chunks (boundaries moved into pauses) and has them cut.
class AudioSegmenter
{
public:
    static constexpr double maxSnapDistanceSec = 20.0;

    AudioSegmenter(AudioService &audio, const VadService &vad) : m_audio(audio), m_vad(vad) { }

    [[nodiscard]] QCoro::Task<VadTrimResult> trimWavSilence(QString wavPath) const;
    // One chunk below 15 min, three below 30 min, else 5-minute chunks.
    ChunkPlan planChunks(double totalSeconds, const std::optional<QList<SpeechSegment>> &vadSegments = {}) const;
    // The nearest pause midpoint within 20 s of `target`, clamped to 0..total; target unchanged without segments.
    static double snapToSilenceBoundary(const std::optional<QList<SpeechSegment>> &segments, double target,
                                        double totalSeconds);
    // The chunk files; the input path itself for a plan of one chunk.
    [[nodiscard]] QCoro::Task<QList<QString>> sliceToFiles(QString path, ChunkPlan plan, bool isWav) const;

private:
    AudioService &m_audio;
    const VadService &m_vad;
};

} // namespace norvel
