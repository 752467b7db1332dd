#pragma once

#include <QString>

namespace norvel {

// Compression of a finished recording and cutting of an M4A into chunks (see MediaCodecs).
class FfmpegM4aCutter
{
public:
    static QString encode(const QString &inputPath, const QString &outputPath, int bitRate);
    static QString cut(const QString &inputPath, const QString &outputPath, double startSec, double endSec);
};

} // namespace norvel
