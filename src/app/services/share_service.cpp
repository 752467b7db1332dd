#include "services/share_service.h"

#include "core/utils/app_paths.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "services/docx_export.h"
#include "services/note_text_export.h"
#include "services/pdf_export.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace norvel {

ShareService::ShareService(ShareSink &sink, UrlLauncher &launcher, Clipboard &clipboard, Options options)
    : m_sink(sink),
      m_launcher(launcher),
      m_clipboard(clipboard),
      m_options(std::move(options)),
      m_fonts(m_options.pdfFonts)
{
    if (!m_options.exportFolder)
        m_options.exportFolder = &ShareService::defaultExportFolder;
}

QString ShareService::docxMimeType()
{
    return QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
}

QString ShareService::defaultExportFolder()
{
    return AppPaths::tempDir() + QStringLiteral("/exports");
}

void ShareService::removeStaleTwins()
{
    const QString folder = m_options.exportFolder();
    if (folder.isEmpty())
        return;
    // Only what AtomicFile leaves of our own export kinds; never a link or a folder.
    const QStringList twins = QDir(folder).entryList({QStringLiteral("*.pdf.tmp"), QStringLiteral("*.docx.tmp"),
                                                      QStringLiteral("*.txt.tmp"), QStringLiteral("*.md.tmp")},
                                                     QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int removed = 0;
    for (const QString &name : twins) {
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
    if (folder.isEmpty() || !AppPaths::ensurePrivateDir(folder))
        throw std::runtime_error(("Cannot create the export folder " + folder).toStdString());
    return folder + QLatin1Char('/') + fileName;
}

QCoro::Task<void> ShareService::writeAndShare(QString path, QByteArray bytes, QString mimeType, QString text,
                                              Origin origin)
{
    AtomicFile::write(path, bytes);
    co_await m_sink.shareFiles(QStringList(path), mimeType, text, origin);
}

QCoro::Task<void> ShareService::shareAsTextFile(MeetingNote note, Origin origin)
{
    const QString path = exportPath(NoteTextExport::fileBaseName(note) + QStringLiteral(".txt"));
    co_await writeAndShare(path, NoteTextExport::buildFullNoteText(note).toUtf8(), QStringLiteral("text/plain"),
                           NoteTextExport::displayTitle(note), origin);
}

QCoro::Task<void> ShareService::shareAsMarkdown(MeetingNote note, Origin origin)
{
    const QString path = exportPath(NoteTextExport::fileBaseName(note) + QStringLiteral(".md"));
    co_await writeAndShare(path, NoteTextExport::buildMarkdown(note).toUtf8(), QStringLiteral("text/markdown"),
                           NoteTextExport::displayTitle(note), origin);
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
    if (!path || path->isEmpty() || !QFileInfo(*path).isFile())
        co_return;
    co_await m_sink.shareFiles(QStringList(*path), QString(),
                               note.title().value_or(QStringLiteral("Norvelo Recording")), origin);
}

QCoro::Task<void> ShareService::shareNotesAsTextFile(QList<MeetingNote> notes)
{
    if (notes.isEmpty())
        co_return;
    if (notes.size() == 1) {
        co_await shareAsTextFile(notes.first());
        co_return;
    }
    const QString today = DateTime::fromEpochUs(Clock::nowUs(), true).toLocal().toIsoString().left(10);
    const QString path = exportPath(QStringLiteral("norvelo_notes_") + today + QStringLiteral(".txt"));
    co_await writeAndShare(path, NoteTextExport::buildBatchText(notes).toUtf8(), QStringLiteral("text/plain"),
                           QStringLiteral("Norvelo \u2014 ") + QString::number(notes.size()) + QStringLiteral(" notes"),
                           std::nullopt);
}

QByteArray ShareService::generateDocxBytes(const MeetingNote &note)
{
    return DocxExport::generate(note, DateTime::fromEpochUs(Clock::nowUs(), true).toLocal());
}

QByteArray ShareService::generatePdfBytes(const MeetingNote &note)
{
    const QString base = m_fonts.loadFont();
    const QStringList fallbacks = m_fonts.loadFallbacks();
    logLine(QStringLiteral("[PDF] Generating PDF with ") + QString::number(fallbacks.size())
            + QStringLiteral(" fallback fonts"));
    return PdfExport::generate(note, DateTime::fromEpochUs(Clock::nowUs(), true).toLocal(), base, fallbacks);
}

QCoro::Task<void> ShareService::shareDocument(MeetingNote note, QByteArray bytes, QString extension, QString label,
                                              QString mimeType, Origin origin)
{
    const QString path = exportPath(NoteTextExport::fileBaseName(note) + QLatin1Char('_')
                                    + QString::number(Clock::nowMs()) + QLatin1Char('.') + extension);
    AtomicFile::write(path, bytes);
    logLine(QStringLiteral("[Share] ") + label + QStringLiteral(" saved to ") + path + QStringLiteral(" (")
            + QString::number(bytes.size()) + QStringLiteral(" bytes)"));
    co_await m_sink.shareFiles(QStringList(path), mimeType,
                               NoteTextExport::displayTitle(note) + QStringLiteral(" -- Norvelo"), origin);
}

QCoro::Task<void> ShareService::shareDocx(MeetingNote note, Origin origin)
{
    QByteArray bytes = generateDocxBytes(note);
    co_await shareDocument(std::move(note), std::move(bytes), QStringLiteral("docx"), QStringLiteral("DOCX"),
                           docxMimeType(), origin);
}

QCoro::Task<void> ShareService::sharePdf(MeetingNote note, Origin origin)
{
    QByteArray bytes = generatePdfBytes(note);
    co_await shareDocument(std::move(note), std::move(bytes), QStringLiteral("pdf"), QStringLiteral("PDF"),
                           QStringLiteral("application/pdf"), origin);
}

} // namespace norvel
