#pragma once

#include <QList>
#include <QString>

namespace norvel {

// One planned chunk, in seconds of the audio that is cut.
struct AudioChunkRange
{
    double startSec = 0;
    double endSec = 0;

    bool operator==(const AudioChunkRange &) const = default;
    QString toString() const
    {
        return "AudioChunkRange(" + QString::number(startSec) + ".." + QString::number(endSec) + ")";
    }
};

// How a recording is cut: ranges in order, each starting where the previous ended.
struct ChunkPlan
{
    int chunkCount = 0;
    QList<AudioChunkRange> ranges;

    bool operator==(const ChunkPlan &) const = default;
};

} // namespace norvel
