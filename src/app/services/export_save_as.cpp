/*
 * Lets the user save a copy of an exported file somewhere they choose. startFolder suggests the
 * folder used last time. saveCopy asks the picker for a path, copies the file off the interface
 * thread unless the target is the source itself, and then remembers the chosen folder. copyFile
 * writes to a ".tmp" file beside the target and commits it, removing the temporary file on any
 * failure.
 */
#include "services/export_save_as.h"

#include "core/utils/atomic_file.h"
#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/save_file_picker.h"
#include "core/utils/scope_guard.h"
#include "core/utils/secure_storage.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace norvel {

QCoro::Task<QString> ExportSaveAs::startFolder()
{
    // The saved folder is used only if it still exists as a directory. Otherwise Documents is
    // used, or the home directory if Documents is missing too.
    const std::optional<QString> last = co_await secureStorage().read(PrefKeys::exportSaveFolder);
    if (last && !last->isEmpty() && QFileInfo(*last).isDir())
        co_return *last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    co_return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QCoro::Task<std::optional<QString>> ExportSaveAs::saveCopy(QString path)
{
    const QString suggested = co_await startFolder() + QLatin1Char('/') + QFileInfo(path).fileName();
    const std::optional<QString> chosen = co_await m_picker.pickSavePath(suggested);
    // A cancelled or empty choice returns nullopt; it is not an error.
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    const QString target = QFileInfo(*chosen).absoluteFilePath();
    // QFileInfo takes two missing files for the same one: an export gone meanwhile must fail, not pass as saved.
    const QFileInfo source(path);
    // When the user picks the source file itself, the copy is skipped but the result is still
    // reported as a successful save.
    if (!source.exists() || QFileInfo(target) != source) {
        // An audio file may be large: copied off the interface thread. The failure crosses whole, type and all.
        QFuture<std::exception_ptr> work = QtConcurrent::run([path, target]() -> std::exception_ptr {
            try {
                copyFile(path, target);
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
        // The worker returns its exception instead of throwing it, and it is rethrown here in the
        // coroutine with its original type.
        const std::exception_ptr failure = co_await work;
        if (failure)
            std::rethrow_exception(failure);
    }
    logLine(QStringLiteral("[Share] Saved a copy to ") + target);
    // Stored only after a successful save, so a failed copy leaves the remembered folder
    // unchanged.
    co_await secureStorage().write(PrefKeys::exportSaveFolder, QFileInfo(target).absolutePath());
    co_return target;
}

void ExportSaveAs::copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw FileReadException(QStringLiteral("Cannot read ") + from + QStringLiteral(": ") + in.errorString());
    // All bytes go to this temporary file first; the target path is only handed to
    // AtomicFile::commit at the end.
    const QString twin = to + QStringLiteral(".tmp");
    QFile out(twin);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileWriteException(QStringLiteral("Cannot write ") + twin + QStringLiteral(": ") + out.errorString());
    auto discardTwin = onScopeExit([&out, &twin] {
        out.close();
        QFile::remove(twin);
    });
    QByteArray chunk;
    // The file is read in 1 MiB chunks. An empty read means either end of file or a read error,
    // and the check below tells them apart.
    while (!(chunk = in.read(1 << 20)).isEmpty())
        AtomicFile::writeAll(out.handle(), chunk.constData(), chunk.size(), twin);
    if (in.error() != QFileDevice::NoError)
        throw FileReadException(QStringLiteral("Cannot read ") + from + QStringLiteral(": ") + in.errorString());
    // The guard is dismissed only after commit returns, so if commit throws, the temporary file is
    // still closed and removed.
    AtomicFile::commit(out, to);
    discardTwin.dismiss();
}

} // namespace norvel
