/*
 * Turns meeting notes into files, text, clipboard entries or an e-mail link and passes each on to
 * the share sink, the clipboard or the URL launcher given at construction. The constructor fills
 * the format list once, and every file export goes through it: format() finds the writer by
 * extension, fileBytes() renders the note, exportPath() makes sure the private export folder
 * exists, and the bytes are written with AtomicFile before the sink is given the path. An unknown
 * extension, an export folder that cannot be made or a failed write is thrown to the caller.
 * removeStaleTwins() is meant for startup and clears leftover ".tmp" files of these same formats.
 */
#include "services/share_service.h"

#include "core/utils/app_paths.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "services/docx_export.h"
#include "services/markdown_export.h"
#include "services/note_text_export.h"
#include "services/pdf_export.h"
#include "services/text_file_export.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace norvel {

ShareService::ShareService(ShareSink &sink, UrlLauncher &launcher, Clipboard &clipboard, Options options)
    : m_sink(sink), m_launcher(launcher), m_clipboard(clipboard), m_options(std::move(options))
{
    // With no folder function supplied, the default one is used; it is called again on each
    // export, so the folder is never cached.
    if (!m_options.exportFolder)
        m_options.exportFolder = &ShareService::defaultExportFolder;
    // The push order is the order formats() returns, and format() takes the first writer whose
    // extension matches.
    m_formats.push_back(std::make_unique<PdfExport>(m_options.pdfFonts));
    m_formats.push_back(std::make_unique<DocxExport>());
    m_formats.push_back(std::make_unique<TextFileExport>());
    m_formats.push_back(std::make_unique<MarkdownExport>());
}

ExportFormat &ShareService::format(QStringView extension)
{
    for (const auto &f : m_formats) {
        if (f->extension() == extension)
            return *f;
    }
    // An extension no writer has, such as "xls", fails with "no export format for .xls".
    throw std::invalid_argument("no export format for ." + extension.toString().toStdString());
}

QString ShareService::defaultExportFolder()
{
    return AppPaths::tempDir() + QStringLiteral("/exports");
}

void ShareService::removeStaleTwins()
{
    const QString folder = m_options.exportFolder();
    // An empty path is skipped because QDir("") would point at the working directory and delete
    // matches there.
    if (folder.isEmpty())
        return;
    // Only what AtomicFile leaves of our own export kinds; never a link or a folder.
    QStringList patterns;
    for (const auto &f : m_formats)
        patterns.append(QStringLiteral("*.") + f->extension() + QStringLiteral(".tmp"));
    const QStringList twins
        = QDir(folder).entryList(patterns, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int removed = 0;
    for (const QString &name : twins) {
        // A file that cannot be removed is logged and the loop goes on; only successful removals
        // are counted.
        if (QFile::remove(folder + QLatin1Char('/') + name))
            ++removed;
        else
            logLine(QStringLiteral("[Share] Could not remove the unfinished export ") + name);
    }
    if (removed > 0)
        logLine(QStringLiteral("[Share] Removed %1 unfinished export(s)").arg(removed));
}

QString ShareService::exportPath(const QString &fileName) const
{
    const QString folder = m_options.exportFolder();
    // The folder is checked and created with private access before every export, so a folder
    // deleted between exports is made again.
    if (folder.isEmpty() || !AppPaths::ensurePrivateDir(folder))
        throw FileWriteException(QStringLiteral("Cannot create the export folder ") + folder);
    return folder + QLatin1Char('/') + fileName;
}

QCoro::Task<void> ShareService::writeAndShare(QString path, QByteArray bytes, QString mimeType, QString text,
                                              Origin origin)
{
    // The file is fully written before the sink sees its path.
    AtomicFile::write(path, bytes);
    co_await m_sink.shareFiles(QStringList(path), mimeType, text, origin);
}

QCoro::Task<void> ShareService::shareFile(QString extension, MeetingNote note, Origin origin)
{
    ExportFormat &f = format(extension);
    // The note is rendered before the folder is touched, so a failing writer leaves no file
    // behind.
    const QByteArray bytes = fileBytes(extension, note);
    QString name = NoteTextExport::fileBaseName(note);
    // Document formats add the current milliseconds, as in "Standup_123456.pdf", so repeated
    // exports get distinct names; other formats reuse the base name and replace the earlier file.
    if (f.isDocument())
        name += QLatin1Char('_') + QString::number(Clock::nowMs());
    const QString path = exportPath(name + QLatin1Char('.') + f.extension());
    AtomicFile::write(path, bytes);
    QString text = NoteTextExport::displayTitle(note);
    if (f.isDocument()) {
        logLine(QStringLiteral("[Share] ") + f.name() + QStringLiteral(" saved to ") + path + QStringLiteral(" (")
                + QString::number(bytes.size()) + QStringLiteral(" bytes)"));
        // Only document shares get the app name added after the title.
        text += QStringLiteral(" -- Norvelo");
    }
    co_await m_sink.shareFiles(QStringList(path), f.mimeType(), text, origin);
}

QByteArray ShareService::fileBytes(QStringView extension, const MeetingNote &note)
{
    // The writer is given the current time converted to local time.
    return format(extension).write(note, DateTime::fromEpochUs(Clock::nowUs(), true).toLocal());
}

QCoro::Task<void> ShareService::shareFullNote(MeetingNote note, Origin origin)
{
    co_await m_sink.shareText(NoteTextExport::buildFullNoteText(note), origin);
}

QCoro::Task<void> ShareService::shareSummary(MeetingNote note, Origin origin)
{
    co_await m_sink.shareText(NoteTextExport::buildSummaryShareText(note), origin);
}

QCoro::Task<void> ShareService::copySummary(MeetingNote note)
{
    // The copy is synchronous; co_return only makes this a coroutine that returns a Task.
    m_clipboard.setText(NoteTextExport::buildClipboardSummary(note));
    co_return;
}

QCoro::Task<void> ShareService::copyTranscript(MeetingNote note)
{
    m_clipboard.setText(note.transcript());
    co_return;
}

QCoro::Task<void> ShareService::emailSummary(MeetingNote note)
{
    const QUrl link = NoteTextExport::emailLink(note);
    // Without a mail program the launcher says no and tells the user, who may copy the message instead.
    if (!m_launcher.openUrl(link))
        logLine(QStringLiteral("[Share] no mail program took the e-mail link"));
    co_return;
}

QCoro::Task<void> ShareService::shareAudio(MeetingNote note, Origin origin)
{
    const std::optional<QString> &path = note.localAudioPath();
    // A note with no path, an empty path or a path that is not a regular file returns without
    // sharing anything or raising an error.
    if (!path || path->isEmpty() || !QFileInfo(*path).isFile())
        co_return;
    // No MIME type is passed for audio, and an untitled note is shared under a fixed default
    // title.
    co_await m_sink.shareFiles(QStringList(*path), QString(),
                               note.title().value_or(QStringLiteral("Norvelo Recording")), origin);
}

QCoro::Task<void> ShareService::shareNotesAsTextFile(QList<MeetingNote> notes)
{
    if (notes.isEmpty())
        co_return;
    const TextFileExport text;
    // A single note goes through shareFile, so it gets that note's own file name.
    if (notes.size() == 1) {
        co_await shareFile(text.extension(), notes.first());
        co_return;
    }
    // The first ten characters of the local ISO timestamp are the date, so a second batch on the
    // same day replaces the file.
    const QString today = DateTime::fromEpochUs(Clock::nowUs(), true).toLocal().toIsoString().left(10);
    const QString path = exportPath(QStringLiteral("norvelo_notes_") + today + QLatin1Char('.') + text.extension());
    co_await writeAndShare(path, NoteTextExport::buildBatchText(notes).toUtf8(), text.mimeType(),
                           QStringLiteral("Norvelo \u2014 ") + QString::number(notes.size()) + QStringLiteral(" notes"),
                           std::nullopt);
}

} // namespace norvel
