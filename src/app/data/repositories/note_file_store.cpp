#include "data/repositories/note_file_store.h"

#include "core/utils/app_paths.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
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

std::runtime_error sysError(const QString &what, const QString &path)
{
    const int err = errno;
    return std::runtime_error(
        (what + QStringLiteral(" ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err)))
            .toStdString());
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The file's bytes, mapped rather than copied: a large library loads without a second copy and
// without faulting in a fresh buffer page by page.
class FileBytes
{
public:
    explicit FileBytes(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot read " + path + ": " + m_file.errorString()).toStdString());
        const qint64 size = m_file.size();
        if (size > 0)
            m_map = m_file.map(0, size);
        if (m_map) {
            m_view = QByteArrayView(reinterpret_cast<const char *>(m_map), size);
        } else {
            m_copy = m_file.readAll(); // not mappable (or empty): read it
            if (m_file.error() != QFileDevice::NoError)
                throw std::runtime_error(("cannot read " + path + ": " + m_file.errorString()).toStdString());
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

void removePath(const QString &path)
{
    // std::remove also takes away an empty folder left where the twin belongs.
    if (std::remove(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw sysError(QStringLiteral("cannot delete"), path);
}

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

void NoteFileStore::ensureFolder() const
{
    if (!QDir().mkpath(m_folder))
        throw std::runtime_error(("cannot create folder " + m_folder).toStdString());
    // Meeting content is private.
    if (::chmod(QFile::encodeName(m_folder).constData(), 0700) != 0)
        throw sysError(QStringLiteral("cannot restrict folder"), m_folder);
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
        throw std::runtime_error("the note file is not a JSON array");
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
            throw NoteFormatError(QStringLiteral("note %1 is not an object").arg(i));
        try {
            notes.append(MeetingNote::fromJson(v));
        } catch (const NoteFormatError &e) {
            throw NoteFormatError(QStringLiteral("note %1: %2").arg(i).arg(what(e)));
        }
    }
    return notes;
}

QString NoteFileStore::keepAside(const QString &path) const
{
    const QString aside = path + QStringLiteral(".bad-") + QString::number(Clock::nowMs());
    AtomicFile::renameOver(path, aside);
    return aside;
}

std::optional<QList<MeetingNote>> NoteFileStore::load() const
{
    try {
        ensureFolder();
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
                removePath(twinPath());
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
                        // The good file still loads; a folder that refuses this rename refuses the saves' too.
                        logLine(QStringLiteral("[Repo] Could not keep aside .tmp holding a note that does not fit: ")
                                + what(e2));
                    }
                }
                if (notes) {
                    bool renamed = true;
                    try {
                        AtomicFile::renameOver(twinPath(), filePath());
                    } catch (const std::exception &) {
                        renamed = false;
                    }
                    if (renamed) {
                        try {
                            AtomicFile::syncFolder(m_folder);
                        } catch (const std::exception &e) {
                            logLine(QStringLiteral("[Repo] ") + what(e));
                        }
                    }
                    if (renamed) {
                        logLine(QStringLiteral("[Repo] Recovered uncommitted save from .tmp"));
                        logLine(QStringLiteral("[Repo] Loaded %1 notes from disk").arg(notes->size()));
                        return notes;
                    } else {
                        removePath(twinPath());
                        logLine(QStringLiteral("[Repo] Discarded corrupt .tmp from previous crash"));
                    }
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
                const QString aside = keepAside(filePath());
                logLine(QStringLiteral("[Repo] Kept the unreadable note file aside: ") + aside);
            } catch (const std::exception &e2) {
                logLine(QStringLiteral("[Repo] Could not keep the unreadable note file aside: ") + what(e2));
            }
            return std::nullopt;
        }
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Repo] Error loading notes: ") + what(e));
        return std::nullopt;
    }
}

void NoteFileStore::write(const QList<MeetingNote> &notes) const
{
    ensureFolder();
    const QString tmp = twinPath();
    const int fd = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw sysError(QStringLiteral("cannot open"), tmp);
    try {
        if (::fchmod(fd, 0600) != 0)
            throw sysError(QStringLiteral("cannot restrict"), tmp);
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
    } catch (...) {
        ::close(fd);
        // A half-written twin only takes room on a disk that may be full.
        ::unlink(QFile::encodeName(tmp).constData());
        throw;
    }
    try {
        AtomicFile::commit(fd, tmp, filePath());
    } catch (...) {
        ::unlink(QFile::encodeName(tmp).constData());
        throw;
    }
}

void NoteFileStore::removeFiles() const
{
    removePath(filePath());
    removePath(twinPath());
}

} // namespace norvel
