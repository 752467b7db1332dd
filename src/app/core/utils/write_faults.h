#pragma once

namespace norvel {

// The one place where the file-writing code (AtomicFile, the WAV writer, the note file's removal) asks whether its next step is to
// fail as a full, read-only or broken disk would. Tests arm it; unarmed it costs one atomic load.
class WriteFaults
{
public:
    enum class Step {
        Write, // bytes handed to the file (the twin, a WAV's samples or header)
        Sync, // fsync of the file, or a WAV's flush
        Rename, // the twin renamed over the file
        FolderSync, // fsync of the folder after the rename
        Remove, // a file we own deleted (the note file and its twin in a wipe)
    };

    // The next `step` fails with `error` (ENOSPC, EROFS, EIO, ...), once.
    static void failNext(Step step, int error);
    // Every `step` fails with `error` until clear(): a disk that stays full.
    static void failEvery(Step step, int error);
    static void clear();

    // For the writers: true, with errno set, when this step is to fail now.
    static bool hit(Step step);
};

} // namespace norvel
