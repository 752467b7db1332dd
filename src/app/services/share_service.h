#pragma once

#include "core/utils/clipboard.h"
#include "core/utils/share_sink.h"
#include "core/utils/url_launcher.h"
#include "data/models/meeting_note.h"
#include "services/export_format.h"
#include "services/pdf_font_cache.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace norvel {

struct ShareServiceOptions
{
    // Where export files are written; by default a private folder of the program's temporary space,
    // since the names are predictable and a shared folder would let others plant them.
    std::function<QString()> exportFolder = {};
    QList<PdfFontAsset> pdfFonts = PdfFontCache::defaultAssets();
};

// Turns notes into the export formats and hands them to the share sink, the clipboard or the mail
// client. Failures are thrown to the caller, which reports them. The export formats are one list (see
// the constructor); each is written, named, cleaned up and shared the same way.
class ShareService
{
public:
    using Origin = std::optional<QRect>;

    using Options = ShareServiceOptions;

    ShareService(ShareSink &sink, UrlLauncher &launcher, Clipboard &clipboard, Options options = {});

    static QString defaultExportFolder();

    // The export formats, in the order the export sheet lists them.
    const std::vector<std::unique_ptr<ExportFormat>> &formats() const { return m_formats; }
    // The format whose files end in this extension ("pdf"); throws when there is none.
    ExportFormat &format(QStringView extension);
    // Writes the note as a file of the format with this extension and shares it.
    [[nodiscard]] QCoro::Task<void> shareFile(QString extension, MeetingNote note, Origin origin = {});

    [[nodiscard]] QCoro::Task<void> shareFullNote(MeetingNote note, Origin origin = {});
    [[nodiscard]] QCoro::Task<void> shareSummary(MeetingNote note, Origin origin = {});
    [[nodiscard]] QCoro::Task<void> copySummary(MeetingNote note);
    [[nodiscard]] QCoro::Task<void> copyTranscript(MeetingNote note);
    [[nodiscard]] QCoro::Task<void> emailSummary(MeetingNote note);
    [[nodiscard]] QCoro::Task<void> shareAudio(MeetingNote note, Origin origin = {});
    // One note goes out as its own text file; several as one dated file.
    [[nodiscard]] QCoro::Task<void> shareNotesAsTextFile(QList<MeetingNote> notes);
    // The bytes of the note's file in the format with this extension, written now.
    QByteArray fileBytes(QStringView extension, const MeetingNote &note);

    // Removes the twins of exports that a killed run left half-written in the export folder; at start,
    // when no export of this run is under way.
    void removeStaleTwins();

private:
    QString exportPath(const QString &fileName) const;
    [[nodiscard]] QCoro::Task<void> writeAndShare(QString path, QByteArray bytes, QString mimeType, QString text,
                                                  Origin origin);

    ShareSink &m_sink;
    UrlLauncher &m_launcher;
    Clipboard &m_clipboard;
    Options m_options;
    std::vector<std::unique_ptr<ExportFormat>> m_formats;
};

} // namespace norvel
