#pragma once

#include <QString>

namespace norvel {

// The platform folders the program uses. NORVEL_HOME_OVERRIDE puts all of them under one root (tests).
class AppPaths
{
public:
    static QString appSupportDir(); // notes, logs (norvel_data lives here)
    static QString documentsDir(); // recordings (0700)
    static QString tempDir(); // private 0700 folder for chunks and trimmed files
    static QString libraryDir(); // downloaded speech model

    // Creates the folder (and parents) and restricts it to the owner.
    static bool ensurePrivateDir(const QString &path);
};

} // namespace norvel
