#pragma once

#include <QString>

#include <optional>

namespace norvel {

// Paths of audio files come from stored and cloud data, so nothing is deleted, uploaded or shared
// unless it is a regular file directly inside the recordings folder and named like a recording.
class RecordingFile
{
public:
    // "recording_<digits>.wav" or ".m4a", a regular file (not a link) inside AppPaths::documentsDir().
    static bool isRecording(const QString &path);
    // Whether the path lies in this data folder's recordings folder, whatever stands there: a recording of
    // a copy of the program on another data folder does not.
    static bool inRecordingsFolder(const QString &path);
    // The M4A that took the place of a recording's WAV: same folder, same base name, a recording itself;
    // none while the WAV is there, or when the WAV's path is not a recording's.
    static std::optional<QString> compressedReplacement(const QString &wavPath);

    enum class Removal { Removed, Missing, Refused, Failed };
    struct RemoveResult
    {
        Removal outcome;
        qint64 bytes = 0; // size of the removed file
        QString error; // for Refused and Failed
    };
    // Deletes the file when it is a recording; a path that is not is left alone and logged with logTag.
    static RemoveResult remove(const QString &path, const QString &logTag);
};

} // namespace norvel
