/*
 * Offers the export and share actions for one note. showExportFlow first lets the user pick a
 * language when the note has language variants, renders the note in that language, and then shows
 * a sheet of action rows. The sheet closes with the chosen row's index into kRows, and run
 * dispatches that row to ShareService. Failures appear in a snack bar, or only in the log for copy
 * rows, and successful copies are confirmed in a snack bar.
 */
#include "presentation/memories/note_export_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/log.h"
#include "presentation/memories/export_language_sheet.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/export_option_row.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/kit/snack_bar.h"
#include "services/share_service.h"

#include <QFileInfo>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace norvel {

namespace {

// One action row: what it does, how it is labelled and drawn, and how its result is reported.
struct RowDef
{
    NoteExportSheet::Action action;
    const char *format; // Action::file: the extension of the export format the row writes
    const char *title;
    const char *subtitle;
    const char *icon;
    QRgb color;
    const char *errorPrefix; // nullptr: a copy, which reports success only
};

using Action = NoteExportSheet::Action;
// The table order is the on-screen order, and a row's position here is the value the sheet closes
// with. Any Action::file row needs a format.
const RowDef kRows[] = {
    {Action::file, "pdf", "exportAsPdf", "fullNoteWithSummary", "picture_as_pdf", AppColors::error, "PDF"},
    {Action::file, "docx", "exportAsDocx", "docxSubtitle", "article", AppColors::primary, "DOCX"},
    {Action::audio, nullptr, "shareAudio", "shareAudioFile", "audio_file", AppColors::amber400, "Audio"},
    {Action::copyTranscript, nullptr, "copyTranscript", "copyFullText", "text_snippet_outline", AppColors::secondary,
     nullptr},
    {Action::copySummary, nullptr, "copySummary", "copySummaryDesc", "content_copy", AppColors::emerald400, nullptr},
    {Action::shareSummary, nullptr, "shareSummary", "shareViaMessages", "share", AppColors::emerald400, "Share"},
    {Action::shareFullNote, nullptr, "shareFullNote", "shareFullNoteDesc", "description", AppColors::primary, "Share"},
    {Action::file, "txt", "shareAsTextFile", "shareAsTextFileDesc", "text_snippet", AppColors::secondary, "Share"},
    {Action::file, "md", "exportAsMarkdown", "exportAsMarkdownDesc", "description_filled", AppColors::emerald400,
     "Markdown"},
    {Action::email, nullptr, "emailSummary", "emailSummaryDesc", "mail", AppColors::amber400, "Email"},
};

bool hasAudioFile(const MeetingNote &note)
{
    // The audio counts only when a path is set, is non-empty and names an existing regular file.
    const std::optional<QString> &path = note.localAudioPath();
    return path && !path->isEmpty() && QFileInfo(*path).isFile();
}

} // namespace

NoteExportSheet::NoteExportSheet(const MeetingNote &note, QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 16);
    v->setSpacing(8);
    SheetParts::addDragHandle(v, this, &EchoColors::border);
    v->addWidget(SheetParts::titleLabel(AppTr::t(QStringLiteral("exportShare")), this, 1.2));

    auto *scroll = SheetParts::rowScroller(this);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    const bool audio = hasAudioFile(note);
    for (const RowDef &r : kRows) {
        // Without an audio file, the share-audio row is left out.
        if (r.action == Action::audio && !audio)
            continue;
        auto *row = new ExportOptionRow(QString::fromLatin1(r.icon), QColor::fromRgba(r.color),
                                        AppTr::t(QString::fromLatin1(r.title)),
                                        AppTr::t(QString::fromLatin1(r.subtitle)), true, list);
        // The index is taken from the row's position in kRows, not from the list, so rows keep
        // their value when audio is hidden. For example, copy transcript still closes with 3.
        const int index = int(&r - kRows);
        connect(row, &QAbstractButton::clicked, this, [this, index] {
            // The isClosing check stops a second click during the closing animation from closing
            // the sheet again.
            if (BottomSheet *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
                sheet->close(index);
        });
        rows->addWidget(row);
        m_rows << row;
    }
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
}

// The share anchor is context's rectangle in window coordinates when context is shown and has a
// size; otherwise it is a zero-size point at the window's centre.
QRect NoteExportSheet::shareOrigin(const QWidget *context)
{
    const QWidget *window = context->window();
    if (context->isVisible() && !context->size().isEmpty())
        return QRect(context->mapTo(window, QPoint(0, 0)), context->size());
    return QRect(window->rect().center(), QSize(0, 0));
}

// Variant fields replace the note's own. Title and summary fall back to the note's values when the
// variant lacks them, and the other fields come from the variant as they are. Without a variant
// for code, the note is returned unchanged.
MeetingNote NoteExportSheet::renderInLanguage(const MeetingNote &note, const QString &code)
{
    const NoteVariant *v = note.variantsByLang().value(code);
    if (!v)
        return note;
    return note.copyWith({
        .transcript = v->transcript,
        .title = v->title ? v->title : note.title(),
        .summary = v->summary ? v->summary : note.summary(),
        .points = v->points,
        .participants = v->participants,
        .tags = v->tags,
        .category = v->category,
    });
}

QCoro::Task<void> NoteExportSheet::showExportFlow(QWidget *context, ShareService &share, MeetingNote note)
{
    QPointer<QWidget> screen(context);
    const std::optional<QString> code = co_await ExportLanguageSheet::pick(context, note);
    // No code is returned when the note has no variants; the flow then continues with the note as
    // it is.
    if (!code && !note.variantsByLang().isEmpty())
        co_return; // the language sheet was dismissed
    // The screen may have closed or been hidden while the language sheet was open.
    if (!screen || !screen->isVisible())
        co_return;
    const MeetingNote exported
        = !code || *code == ExportLanguageSheet::sourceCode() ? note : renderInLanguage(note, *code);
    co_await showActions(screen, share, exported);
}

QCoro::Task<void> NoteExportSheet::showActions(QWidget *context, ShareService &share, MeetingNote note)
{
    QPointer<QWidget> screen(context);
    // The anchor is taken before the sheet opens, from context as it is at that moment.
    const QRect origin = shareOrigin(context);
    BottomSheetOptions options;
    options.scrollControlled = true;
    auto *content = new NoteExportSheet(note);
    // The sheet is capped at 70% of the window height, for example 560 px in an 800 px window.
    content->setMaximumHeight(int(context->window()->height() * 0.7));
    const QVariant chosen = co_await BottomSheet::show(context, content, options);
    // An invalid answer means the sheet was dismissed.
    if (!chosen.isValid() || !screen)
        co_return;
    co_await run(screen, share, note, origin, chosen.toInt());
}

QCoro::Task<void> NoteExportSheet::run(QWidget *context, ShareService &share, MeetingNote note, QRect origin,
                                       int rowIndex)
{
    QPointer<QWidget> screen(context);
    // rowIndex must be a kRows index, as produced by the sheet's rows.
    const RowDef &row = kRows[rowIndex];
    try {
        switch (row.action) {
        case Action::file:
            co_await share.shareFile(QString::fromLatin1(row.format), note, origin);
            break;
        case Action::audio:
            co_await share.shareAudio(note, origin);
            break;
        case Action::copyTranscript:
            co_await share.copyTranscript(note);
            break;
        case Action::copySummary:
            co_await share.copySummary(note);
            break;
        case Action::shareSummary:
            co_await share.shareSummary(note, origin);
            break;
        case Action::shareFullNote:
            co_await share.shareFullNote(note, origin);
            break;
        case Action::email:
            co_await share.emailSummary(note);
            break;
        }
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        // Copy rows have no error prefix, so their failures only go to the log.
        if (!row.errorPrefix) {
            logLine(QStringLiteral("[Share] copy failed: ") + error);
            co_return;
        }
        if (screen && screen->isVisible())
            SnackBar::show(screen, QString::fromLatin1(row.errorPrefix) + QStringLiteral(" error: ") + error);
        co_return;
    }
    // Only copy rows confirm success; share rows report nothing when they succeed.
    if (!row.errorPrefix && screen && screen->isVisible())
        SnackBar::show(screen, AppTr::t(QStringLiteral("copiedToClipboard")));
}

} // namespace norvel
