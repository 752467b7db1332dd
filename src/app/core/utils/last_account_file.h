#pragma once

#include <QString>

#include <optional>

namespace norvel {

// The account whose local data this device holds, kept beside the notes when the keychain refused to
// record it under last_signed_in_uid. Written after the keychain's value, so it outranks it until the
// keychain takes the account and the file is removed.
//
// The file holds the uid alone, the form earlier builds read whole as the uid. The keychain's value it
// was written over is kept in a second file beside it that names the uid it belongs to, so it is never
// taken for the over of a record written after it, by this build or an earlier one.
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
    // A file holding its over on a second line, as the previous build wrote it, is read as well and
    // rewritten in the form above.
    static Record read();
    // over: the keychain's value when it could be read. Throws FileWriteException when the disk refuses.
    static void write(const QString &uid, const std::optional<QString> &over);
    static void remove();
};

} // namespace norvel
