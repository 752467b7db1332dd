/*
 * Turns a recording's length and optional speech segments into chunk ranges, then passes the
 * cutting to AudioService. planChunks picks a chunk count from the total duration and moves each
 * inner boundary to a nearby pause through snapToSilenceBoundary, while the last range always ends
 * at the total. sliceToFiles then cuts the file as WAV or M4A by that plan. trimWavSilence only
 * forwards to the VAD service.
 */
#include "services/audio_segmenter.h"

#include "core/utils/log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace norvel {

QCoro::Task<VadTrimResult> AudioSegmenter::trimWavSilence(QString wavPath) const
{
    auto trim = m_vad.trimSilence(wavPath);
    co_return co_await std::move(trim);
}

ChunkPlan AudioSegmenter::planChunks(double total, const std::optional<QList<SpeechSegment>> &vadSegments) const
{
    const double minutes = total / 60.0;
    int count;
    double chunkLen;
    if (minutes < 15) {
        count = 1;
        chunkLen = total;
    } else if (minutes < 30) {
        count = 3;
        chunkLen = total / 3;
    } else {
        count = int(std::ceil(total / 300.0));
        chunkLen = 300;
    }
    ChunkPlan plan;
    plan.chunkCount = count;
    double start = 0;
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        const double target = last ? total : (i + 1) * chunkLen;
        const double snapped = snapToSilenceBoundary(vadSegments, target, total);
        // Each range starts where the previous one ended, so the ranges follow each other without
        // gaps.
        const double end = last ? total : snapped;
        plan.ranges.append(AudioChunkRange{start, end});
        start = end;
    }
    logLine("[AudioSegmenter] Plan: total=" + QString::number(total, 'f', 1) + "s → " + QString::number(count)
            + " chunk(s) of ~" + QString::number(chunkLen, 'f', 1) + "s each");
    return plan;
}

double AudioSegmenter::snapToSilenceBoundary(const std::optional<QList<SpeechSegment>> &segments, double target,
                                             double total)
{
    if (!segments || segments->isEmpty())
        return target;
    double best = target;
    double bestDist = std::numeric_limits<double>::infinity();
    // The pauses are the gaps between neighbouring segments in list order. A single segment has no
    // gap, so the target comes back unchanged apart from the clamp.
    for (qsizetype i = 0; i + 1 < segments->size(); ++i) {
        const double mid = ((*segments)[i].endSec + (*segments)[i + 1].startSec) / 2;
        const double dist = std::abs(mid - target);
        // Strict less-than keeps the earliest of equally distant midpoints.
        if (dist < bestDist && dist <= maxSnapDistanceSec) {
            best = mid;
            bestDist = dist;
        }
    }
    return std::clamp(best, 0.0, std::max(0.0, total));
}

QCoro::Task<QList<QString>> AudioSegmenter::sliceToFiles(QString path, ChunkPlan plan, bool isWav) const
{
    // chunkCount decides this, not the size of ranges, and no copy is made for a single chunk.
    if (plan.chunkCount <= 1)
        co_return QList<QString>{path};
    if (isWav) {
        auto cut = m_audio.segmentWav(path, plan.ranges);
        co_return co_await std::move(cut);
    }
    auto cut = m_audio.segmentM4a(path, plan.ranges);
    co_return co_await std::move(cut);
}

} // namespace norvel
