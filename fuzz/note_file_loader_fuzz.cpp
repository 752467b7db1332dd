// The start-up read of the note file with a leftover twin. The input is the file and the twin, split
// at the first "\0TWIN\0"; without the marker there is no twin, and an input starting with the marker
// has no file. The load must never throw nor leave the twin behind, no note text may be lost (a file
// that does not load is still there or kept aside), and what loaded is saved and loads again unchanged.
#include "data/models/meeting_note.h"
#include "data/repositories/note_file_store.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

using namespace norvel;

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Whether some file in the folder holds exactly these bytes.
bool kept(const QString &folder, const QByteArray &bytes)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (contents(folder + QLatin1Char('/') + name) == bytes)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray marker("\0TWIN\0", 6);
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = input.indexOf(marker);
    const bool hasFile = cut != 0;
    const bool hasTwin = cut >= 0;
    const QByteArray file = cut < 0 ? input : input.left(cut);
    const QByteArray twin = cut < 0 ? QByteArray() : input.mid(cut + marker.size());

    const QString folder = fuzz::scratchDir() + QStringLiteral("/notes");
    QDir(folder).removeRecursively();
    const NoteFileStore store(folder);
    store.ensureFolder();
    if (hasFile)
        fuzz::writeFile(QStringLiteral("notes/norvel_notes.json"), file);
    if (hasTwin)
        fuzz::writeFile(QStringLiteral("notes/norvel_notes.json.tmp"), twin);

    const std::optional<QList<MeetingNote>> notes = store.load();
    if (QFile::exists(store.twinPath()))
        fuzz::fault("the twin is still there after the load");
    if (hasFile && !file.isEmpty() && !kept(folder, file)) {
        // Only a twin that loads whole may replace the file.
        if (!notes || contents(store.filePath()) != twin)
            fuzz::fault("the note file was lost", file);
    }
    if (!notes)
        return 0;
    store.write(*notes);
    const std::optional<QList<MeetingNote>> again = store.load();
    if (!again || *again != *notes)
        fuzz::fault("the saved notes load differently", contents(store.filePath()));
    return 0;
}
