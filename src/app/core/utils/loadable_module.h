#pragma once

#include <QString>

namespace norvel {

// Parts of the program that live in their own shared library (FFmpeg's codecs, whisper.cpp) and are
// loaded the first time they are needed, so that start-up maps none of them. A module is looked for
// beside the library that holds this code (the installed layout), then in the build tree. A loaded
// module stays loaded for the life of the process.
class LoadableModule
{
public:
    // The entry point `entry` of the module `name` ("norvel_media" is libnorvel_media.so), or nullptr
    // with the reason in `error`. Thread-safe.
    static void *resolve(const QString &name, const char *entry, QString *error = nullptr);
};

} // namespace norvel
