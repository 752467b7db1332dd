/*
 * Checks audio paths read from stored or cloud data before anything touches them. isRecording
 * demands a recording-like name, a regular non-link file and the exact recordings folder.
 * inRecordingsFolder only tests location, compressedReplacement finds the M4A that took a vanished
 * WAV's place, and remove unlinks only what isRecording accepts, reporting the freed size.
 */
#include "core/utils/recording_file.h"

#include "core/utils/app_paths.h"
#include "core/utils/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace norvel {

namespace {
bool nameLooksLikeRecording(const QString &name)
{
    // Anchored at both ends: "recording_12.wav" matches, while "recording_.wav",
    // "recording_12.wav.bak" and "old_recording_1.m4a" do not.
    static const QRegularExpression re(QStringLiteral("^recording_[0-9]+\\.(wav|m4a)$"));
    return re.match(name).hasMatch();
}
} // namespace

bool RecordingFile::isRecording(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!nameLooksLikeRecording(info.fileName()))
        return false;
    // lstat rather than stat, so a symbolic link named like a recording is rejected instead of
    // being judged by its target.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Only the parent folder is canonicalized and compared; an unresolvable documents folder gives
    // an empty string, which rejects every path.
    const QString folder = QFileInfo(AppPaths::documentsDir()).canonicalFilePath();
    return !folder.isEmpty() && info.absoluteDir().canonicalPath() == folder;
}

bool RecordingFile::inRecordingsFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The trailing slash keeps a sibling such as "<folder>2/x" out, and the folder itself does not
    // count as inside.
    const auto within = [](const QString &p, const QString &folder) {
        return !folder.isEmpty() && !p.isEmpty() && p.startsWith(folder + QLatin1Char('/'));
    };
    // The textual test on cleaned absolute paths works even when nothing exists at the path.
    const QString folder = QDir::cleanPath(QDir(AppPaths::documentsDir()).absolutePath());
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (within(clean, folder))
        return true;
    // The same folder reached through a link.
    const QString parent = QFileInfo(QFileInfo(clean).absolutePath()).canonicalFilePath();
    // Resolving only the parent lets the file itself be missing; a missing folder resolves to an
    // empty string.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // An equal parent means the file sits directly in the folder, otherwise the parent may be a
    // subfolder; with an empty canonical folder both branches give false.
    return parent == canonical ? !canonical.isEmpty() : within(parent, canonical);
}

std::optional<QString> RecordingFile::compressedReplacement(const QString &wavPath)
{
    if (!wavPath.endsWith(QLatin1String(".wav")) || !nameLooksLikeRecording(QFileInfo(wavPath).fileName())
        || !inRecordingsFolder(wavPath))
        return std::nullopt;
    struct stat st;
    // Any result other than ENOENT, success or an error such as a permission failure, means the
    // WAV may still be there, so no replacement is offered.
    if (::lstat(QFile::encodeName(wavPath).constData(), &st) == 0 || errno != ENOENT)
        return std::nullopt;
    // chopped(4) drops ".wav": "recording_7.wav" becomes "recording_7.m4a" in the same folder.
    const QString m4a = wavPath.chopped(4) + QStringLiteral(".m4a");
    // The M4A must pass the stricter isRecording, whereas the WAV only had to lie in the folder.
    if (!isRecording(m4a))
        return std::nullopt;
    return m4a;
}

RecordingFile::RemoveResult RecordingFile::remove(const QString &path, const QString &logTag)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    // An empty path, or one lstat cannot read, is reported Missing before any check.
    if (path.isEmpty() || ::lstat(native.constData(), &st) != 0)
        return {Removal::Missing, 0, {}};
    // Something exists but is not a recording: it is logged and refused, never unlinked.
    if (!isRecording(path)) {
        logLine(logTag + QStringLiteral("Left alone an audio path outside the recordings folder: ") + path);
        return {Removal::Refused, 0, QStringLiteral("not a recording file")};
    }
    if (::unlink(native.constData()) != 0) {
        const int err = errno;
        // The file vanished between lstat and unlink, so it is Missing like the early return.
        if (err == ENOENT)
            return {Removal::Missing, 0, {}};
        return {Removal::Failed, 0, QString::fromLocal8Bit(std::strerror(err))};
    }
    // The size comes from the lstat made before unlinking.
    return {Removal::Removed, qint64(st.st_size), {}};
}

} // namespace norvel
