#pragma once

#include <QString>

#include <optional>

namespace norvel {

// The account whose local data this device holds, kept beside the notes when the keychain refused to
// record it under last_signed_in_uid. Written after the keychain's value, so it outranks it until the
// keychain takes the account and the file is removed.
class LastAccountFile
{
public:
    static QString path();
    // None when the file is absent, empty or unreadable.
    static std::optional<QString> read();
    // Throw FileWriteException when the disk refuses.
    static void write(const QString &uid);
    static void remove();
};

} // namespace norvel
