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
    struct Record
    {
        // The account the file names; none when there is no file or it cannot be trusted.
        std::optional<QString> uid;
        // The keychain's value the file was written over ("" when it held none); none when not known, as
        // in a file of an earlier build.
        std::optional<QString> over;
        // The file is there but cannot be read or holds no account, or it is gone while this program
        // wrote it and never removed it: whose notes these are can no longer be told from it.
        bool lost = false;
    };

    static QString path();
    static Record read();
    // over: the keychain's value when it could be read. Throws FileWriteException when the disk refuses.
    static void write(const QString &uid, const std::optional<QString> &over);
    static void remove();
};

} // namespace norvel
