#include "data/repositories/note_file_store.h"

#include "core/utils/app_paths.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/scope_guard.h"
#include "core/utils/write_faults.h"
#include "data/models/note_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace norvel {

namespace {

// Only a name that is certainly not there counts as missing: a folder that cannot be looked into may
// still hold the notes.
bool exists(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    throw AtomicFile::error(QStringLiteral("cannot look at"), path);
}

// The file's bytes, mapped rather than copied: a large library loads without a second copy and
// without faulting in a fresh buffer page by page.
class FileBytes
{
public:
    explicit FileBytes(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw FileReadException(QStringLiteral("cannot read ") + path + QStringLiteral(": ")
                                    + m_file.errorString());
        const qint64 size = m_file.size();
        if (size > 0)
            m_map = m_file.map(0, size);
        if (m_map) {
            m_view = QByteArrayView(reinterpret_cast<const char *>(m_map), size);
        } else {
            m_copy = m_file.readAll(); // not mappable (or empty): read it
            if (m_file.error() != QFileDevice::NoError)
                throw FileReadException(QStringLiteral("cannot read ") + path + QStringLiteral(": ")
                                        + m_file.errorString());
            m_view = m_copy;
        }
    }
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;
    ~FileBytes()
    {
        if (m_map)
            m_file.unmap(m_map);
    }
    QByteArrayView view() const { return m_view; }

private:
    QFile m_file;
    uchar *m_map = nullptr;
    QByteArray m_copy;
    QByteArrayView m_view;
};

QString what(const std::exception &e)
{
    return QString::fromStdString(e.what());
}

} // namespace

NoteFileStore::NoteFileStore(QString folder) : m_folder(std::move(folder))
{ }

QString NoteFileStore::defaultFolder()
{
    return AppPaths::appSupportDir() + QStringLiteral("/norvel_data");
}

bool NoteFileStore::ensureFolder() const
{
    if (!QDir().mkpath(m_folder))
        throw FileWriteException(QStringLiteral("cannot create folder ") + m_folder);
    // Meeting content is private. The file itself is created 0600, so a folder whose mode cannot be set
    // does not stop the notes from being read or written.
    return ::chmod(QFile::encodeName(m_folder).constData(), 0700) == 0;
}

QByteArray NoteFileStore::encode(const QList<MeetingNote> &notes)
{
    QByteArray out;
    JsonWriter w(&out);
    w.beginArray();
    for (const MeetingNote &n : notes)
        n.writeJson(w);
    w.endArray();
    return out;
}

QList<MeetingNote> NoteFileStore::decode(QByteArrayView json)
{
    return decodeNotes(parseArray(json));
}

JsonValue NoteFileStore::parseArray(QByteArrayView json)
{
    JsonValue doc = JsonValue::parse(json);
    if (!doc.isArray())
        throw NoteFormatException(QStringLiteral("the note file is not a JSON array"));
    return doc;
}

QList<MeetingNote> NoteFileStore::decodeNotes(const JsonValue &array)
{
    const auto &arr = array.items();
    QList<MeetingNote> notes;
    notes.reserve(qsizetype(arr.size()));
    for (size_t i = 0; i < arr.size(); ++i) {
        const JsonValue &v = arr[i];
        if (!v.isObject())
            throw NoteFormatException(QStringLiteral("note %1 is not an object").arg(i));
        try {
            notes.append(MeetingNote::fromJson(v));
        } catch (const NoteFormatException &e) {
            throw NoteFormatException(QStringLiteral("note %1: %2").arg(i).arg(what(e)));
        }
    }
    return notes;
}

QString NoteFileStore::keepAside(const QString &path) const
{
    return AtomicFile::keepAside(path, Clock::nowMs());
}

QStringList NoteFileStore::keptAsideCopies() const
{
    return AtomicFile::keptAside(filePath()) + AtomicFile::keptAside(twinPath());
}

std::optional<QList<MeetingNote>> NoteFileStore::load(LoadReport *report) const
{
    LoadReport ignored;
    LoadReport &out = report ? *report : ignored;
    out = {};
    try {
        if (!ensureFolder())
            logLine(QStringLiteral("[Repo] Cannot make the data folder private (")
                    + QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("); reading it all the same"));
        logLine(QStringLiteral("[Repo] Storage path: ") + filePath());

        if (exists(twinPath())) {
            // A twin is complete only if the previous run got as far as the rename; a partial one is noise.
            std::optional<JsonValue> twinArray;
            try {
                const FileBytes bytes(twinPath());
                twinArray = parseArray(bytes.view());
            } catch (const std::exception &) {
                twinArray.reset();
            }
            if (!twinArray) {
                // The next save overwrites it anyway: a twin that cannot be deleted now does no harm.
                try {
                    AtomicFile::remove(twinPath());
                } catch (const std::exception &e) {
                    logLine(QStringLiteral("[Repo] ") + what(e));
                }
                logLine(QStringLiteral("[Repo] Discarded corrupt .tmp from previous crash"));
            } else {
                // Every note must fit before the twin may replace the good file.
                std::optional<QList<MeetingNote>> notes;
                try {
                    notes = decodeNotes(*twinArray);
                    twinArray.reset();
                } catch (const std::exception &e) {
                    try {
                        const QString aside = keepAside(twinPath());
                        logLine(QStringLiteral("[Repo] Kept aside .tmp holding a note that does not fit (") + what(e)
                                + QStringLiteral("): ") + aside);
                    } catch (const std::exception &e2) {
                        // The good file still loads, but the next save's twin would replace this one.
                        logLine(QStringLiteral("[Repo] Could not keep aside .tmp holding a note that does not fit: ")
                                + what(e2));
                        out.unread = true;
                    }
                }
                if (notes) {
                    try {
                        AtomicFile::renameOver(twinPath(), filePath());
                        try {
                            AtomicFile::syncFolder(m_folder);
                        } catch (const std::exception &e) {
                            logLine(QStringLiteral("[Repo] ") + what(e));
                        }
                        logLine(QStringLiteral("[Repo] Recovered uncommitted save from .tmp"));
                    } catch (const std::exception &e) {
                        // The twin is the newest whole list; the next save puts it in the file's place.
                        logLine(QStringLiteral("[Repo] Loaded the uncommitted save from .tmp without replacing the "
                                               "file (")
                                + what(e) + QStringLiteral(")"));
                    }
                    logLine(QStringLiteral("[Repo] Loaded %1 notes from disk").arg(notes->size()));
                    return notes;
                }
            }
        }

        if (!exists(filePath()))
            return std::nullopt;
        try {
            // A file that cannot even be read is kept aside like one that does not parse.
            const FileBytes data(filePath());
            if (data.view().isEmpty())
                return std::nullopt;
            QList<MeetingNote> notes = decode(data.view());
            logLine(QStringLiteral("[Repo] Loaded %1 notes from disk").arg(notes.size()));
            return notes;
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[Repo] Error loading notes: ") + what(e));
            // The next save would replace the file: move it out of the way first so its notes survive.
            try {
                out.keptAside = keepAside(filePath());
                logLine(QStringLiteral("[Repo] Kept the unreadable note file aside: ") + out.keptAside);
            } catch (const std::exception &e2) {
                logLine(QStringLiteral("[Repo] Could not keep the unreadable note file aside: ") + what(e2));
                out.unread = true;
            }
            return std::nullopt;
        }
    } catch (const std::exception &e) {
        // The folder or the file could not even be looked at: it may hold notes.
        logLine(QStringLiteral("[Repo] Error loading notes: ") + what(e));
        out.unread = true;
        return std::nullopt;
    }
}

void NoteFileStore::write(const QList<MeetingNote> &notes) const
{
    ensureFolder(); // a folder whose mode cannot be set is no reason not to save
    const QString tmp = twinPath();
    const int fd = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw AtomicFile::error(QStringLiteral("cannot open"), tmp);
    // A half-written twin only takes room on a disk that may be full.
    auto discardTwin = onScopeExit([&tmp] { ::unlink(QFile::encodeName(tmp).constData()); });
    {
        auto closeTwin = onScopeExit([fd] { ::close(fd); });
        if (::fchmod(fd, 0600) != 0)
            throw AtomicFile::error(QStringLiteral("cannot restrict"), tmp);
        // Encode and write in slices so a large library never needs a second copy in memory.
        constexpr qsizetype kSlice = 1 << 20;
        QByteArray buf;
        buf.reserve(kSlice * 2);
        JsonWriter w(&buf);
        w.beginArray();
        for (const MeetingNote &n : notes) {
            n.writeJson(w);
            if (buf.size() >= kSlice) {
                AtomicFile::writeAll(fd, buf.constData(), buf.size(), tmp);
                buf.resize(0);
            }
        }
        w.endArray();
        AtomicFile::writeAll(fd, buf.constData(), buf.size(), tmp);
        closeTwin.dismiss(); // commit closes it
    }
    AtomicFile::commit(fd, tmp, filePath());
    discardTwin.dismiss();
}

void NoteFileStore::removeFiles() const
{
    // The twin first: a twin left without its file would be taken for the file at the next load.
    AtomicFile::remove(twinPath());
    AtomicFile::remove(filePath());
}

} // namespace norvel
