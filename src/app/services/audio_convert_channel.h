#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

namespace norvel {

class PlatformChannels;

// The native side of the audio conversion channel on this host: WAV→M4A compression and M4A cutting with
// the media module, on a worker so the interface keeps running. Answers true when the file was written at
// outputPath, false otherwise (the reason is logged); the file appears there whole or not at all.
class AudioConvertChannel
{
public:
    static void registerOn(PlatformChannels &channels);
    [[nodiscard]] static QCoro::Task<QVariant> handle(QString method, QVariant args);

    // The blocking work behind the two methods; the reason on failure, empty on success.
    static QString convertWavToM4a(const QString &inputPath, const QString &outputPath);
    static QString segmentM4a(const QString &inputPath, const QString &outputPath, double startSec, double endSec);
};

} // namespace norvel
