#pragma once

#include "core/utils/clipboard.h"
#include "core/utils/share_sink.h"
#include "core/utils/url_launcher.h"
#include "data/models/meeting_note.h"
#include "services/pdf_font_cache.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QRect>

#include <functional>
#include <optional>

namespace norvel {

struct ShareServiceOptions
{
    // Where export files are written; by default a private folder of the program's temporary space,
    // since the names are predictable and a shared folder would let others plant them.
    std::function<QString()> exportFolder = {};
    QList<PdfFontAsset> pdfFonts = PdfFontCache::defaultAssets();
};

// Turns notes into the export formats and hands them to the share sink, the clipboard or the mail
// client. Failures are thrown to the caller, which reports them.
class ShareService
{
public:
    using Origin = std::optional<QRect>;

    using Options = ShareServiceOptions;

    ShareService(ShareSink &sink, UrlLauncher &launcher, Clipboard &clipboard, Options options = {});

    static QString defaultExportFolder();

    [[nodiscard]] QCoro::Task<void> shareAsTextFile(MeetingNote note, Origin origin = {});
    [[nodiscard]] QCoro::Task<void> shareAsMarkdown(MeetingNote note, Origin origin = {});
    [[nodiscard]] QCoro::Task<void> shareFullNote(MeetingNote note, Origin origin = {});
    [[nodiscard]] QCoro::Task<void> shareSummary(MeetingNote note, Origin origin = {});
    [[nodiscard]] QCoro::Task<void> copySummary(MeetingNote note);
    [[nodiscard]] QCoro::Task<void> copyTranscript(MeetingNote note);
    [[nodiscard]] QCoro::Task<void> emailSummary(MeetingNote note);
    [[nodiscard]] QCoro::Task<void> shareAudio(MeetingNote note, Origin origin = {});
    // One note goes out as its own text file; several as one dated file.
    [[nodiscard]] QCoro::Task<void> shareNotesAsTextFile(QList<MeetingNote> notes);
    [[nodiscard]] QCoro::Task<void> shareDocx(MeetingNote note, Origin origin = {});
    [[nodiscard]] QCoro::Task<void> sharePdf(MeetingNote note, Origin origin = {});

    QByteArray generatePdfBytes(const MeetingNote &note);
    QByteArray generateDocxBytes(const MeetingNote &note);

    static QString docxMimeType();

    // Removes the twins of exports that a killed run left half-written in the export folder; at start,
    // when no export of this run is under way.
    void removeStaleTwins();

private:
    QString exportPath(const QString &fileName) const;
    // Writes a DOCX or PDF file named after the note and the current time, logs it and shares it.
    [[nodiscard]] QCoro::Task<void> shareDocument(MeetingNote note, QByteArray bytes, QString extension, QString label,
                                                  QString mimeType, Origin origin);
    [[nodiscard]] QCoro::Task<void> writeAndShare(QString path, QByteArray bytes, QString mimeType, QString text,
                                                  Origin origin);

    ShareSink &m_sink;
    UrlLauncher &m_launcher;
    Clipboard &m_clipboard;
    Options m_options;
    PdfFontCache m_fonts;
};

} // namespace norvel
