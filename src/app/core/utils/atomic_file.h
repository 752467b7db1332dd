#pragma once

#include <QByteArray>
#include <QString>

namespace norvel {

// Whole-file writes that a crash never leaves half done: a twin beside the target is written, synced
// and renamed over it, so the path holds the old file or the new one.
class AtomicFile
{
public:
    // Throws std::runtime_error naming the path and the system's reason.
    static void write(const QString &path, const QByteArray &bytes);
};

} // namespace norvel
