/*
 * Turns a meeting note into plain text, Markdown, an e-mail body and mailto link, short share and
 * clipboard texts, a batch of notes, and a file name. Every builder appends lines to one QString
 * through line and emptyLine. Each one checks the optional parts, so an absent summary, point list
 * or transcript leaves no heading. The full-note text and the e-mail body share one middle block
 * for date, duration, summary and points, and every output starts from displayTitle.
 */
#include "services/note_text_export.h"

#include "core/utils/formatters.h"

#include <algorithm>
#include <cmath>

namespace norvel {

namespace {
const QString kFooterShared = QStringLiteral("-- Shared from Norvelo");

void line(QString &out, const QString &text)
{
    out += text;
    out += QLatin1Char('\n');
}

void emptyLine(QString &out)
{
    out += QLatin1Char('\n');
}

// Action points become Markdown task boxes; any type but the three named, discussion included, is
// a plain bullet.
QString markdownPrefix(const QString &type)
{
    if (type == QLatin1String("action"))
        return QStringLiteral("- [ ]");
    if (type == QLatin1String("decision"))
        return QStringLiteral("- **[Decision]**");
    if (type == QLatin1String("followup"))
        return QStringLiteral("- **[Follow-up]**");
    return QStringLiteral("-");
}

void pointLines(QString &out, const MeetingNote &note)
{
    for (const MeetingPoint &p : note.points())
        line(out, NoteTextExport::pointLabel(p.type) + QLatin1Char(' ') + p.text);
}

// The date and duration lines, an empty line, then the summary and the points under their headings:
// the middle of both the full-note text and the e-mail body.
void metaSummaryAndPoints(QString &out, const MeetingNote &note, const QString &summaryHeading,
                          const QString &pointsHeading)
{
    // The empty line is written even with no date and no duration, so a gap always comes before
    // the summary.
    if (note.recordedAt())
        line(out, QStringLiteral("Date: ") + NoteTextExport::localDateText(*note.recordedAt()));
    if (const auto d = NoteTextExport::durationText(note))
        line(out, QStringLiteral("Duration: ") + *d);
    emptyLine(out);
    if (note.summary()) {
        line(out, summaryHeading);
        line(out, *note.summary());
        emptyLine(out);
    }
    if (!note.points().isEmpty()) {
        line(out, pointsHeading);
        pointLines(out, note);
        emptyLine(out);
    }
}
} // namespace

QString NoteTextExport::displayTitle(const MeetingNote &note)
{
    // Only an absent title falls back; a present but empty one stays empty.
    return note.title().value_or(QStringLiteral("Meeting Note"));
}

QString NoteTextExport::localDateText(const DateTime &time)
{
    const DateTime t = time.toLocal();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", t.year(), t.month(), t.day(), t.hour(), t.minute());
}

std::optional<QString> NoteTextExport::durationText(const MeetingNote &note)
{
    const std::optional<double> &d = note.durationSeconds();
    // Absent, zero and negative lengths give none, and the negated comparison also catches NaN.
    if (!d || std::isnan(*d) || !(*d > 0))
        return std::nullopt;
    // std::llround rounds halves away from zero; an infinite length is out of range for it.
    const double capped = std::min(*d, 1e15);
    // Capping at 1e15 keeps infinity in range; 90.5 seconds rounds to 91 before formatting.
    return formatBufferDuration(std::llround(capped));
}

QString NoteTextExport::pointLabel(const QString &type)
{
    if (type == QLatin1String("action"))
        return QStringLiteral("[Action]");
    if (type == QLatin1String("decision"))
        return QStringLiteral("[Decision]");
    if (type == QLatin1String("followup"))
        return QStringLiteral("[Follow-up]");
    return QStringLiteral("[Discussion]");
}

QString NoteTextExport::sanitizeFileName(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // A run of separators (blanks, "_", "-") becomes one: "-" when it held only dashes, else "_". Removed
    // characters do not end a run, so "Review & Plan" and an emoji between blanks keep a single "_".
    bool inRun = false;
    bool onlyDashes = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool word = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (c.isSpace() || u == '_' || u == '-') {
            // A new run restarts as dash-only, and a continuing one stays so only while every
            // separator is a dash: "a--b" gives "a-b", but "a - b" gives "a_b" because its first
            // separator is a blank.
            onlyDashes = (inRun ? onlyDashes : true) && u == '-';
            inRun = true;
        } else if (word) {
            // A run before the first kept character is dropped, and a trailing run is never
            // written, since nothing follows to flush it.
            if (inRun && !out.isEmpty())
                out += QLatin1Char(onlyDashes ? '-' : '_');
            inRun = false;
            // Only ASCII letters and digits are kept, upper case lowered by adding 32; accented
            // and other-script letters are dropped.
            out += QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
        }
    }
    // Nothing at either end: the time stamp and extension follow with their own "_" and ".".
    return out;
}

QString NoteTextExport::fileBaseName(const MeetingNote &note)
{
    QString name = sanitizeFileName(note.title().value_or(QStringLiteral("meeting_note"))).left(maxBaseNameLength);
    while (name.endsWith(QLatin1Char('_')) || name.endsWith(QLatin1Char('-')))
        name.chop(1); // the cut may end on a separator
    // Sanitizing leaves only ASCII letters, digits and separators, so this asks whether any letter
    // or digit is left.
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return name;
    // A title in another script leaves nothing (".txt" would be hidden, and every such note would write
    // the same file) or only separators: name the file after the note's time instead.
    const std::optional<DateTime> &when = note.recordedAt() ? note.recordedAt() : note.createdDate();
    // The recording time wins over the creation time; with neither, the name is just note.
    if (!when)
        return QStringLiteral("note");
    const DateTime t = when->toLocal();
    return QString::asprintf("note_%04d-%02d-%02d_%02d%02d", t.year(), t.month(), t.day(), t.hour(), t.minute());
}

QString NoteTextExport::buildFullNoteText(const MeetingNote &note)
{
    QString out;
    line(out, displayTitle(note));
    metaSummaryAndPoints(out, note, QStringLiteral("--- Summary ---"), QStringLiteral("--- Key Points ---"));
    if (!note.transcript().isEmpty()) {
        line(out, QStringLiteral("--- Transcript ---"));
        line(out, note.transcript());
    }
    emptyLine(out);
    line(out, kFooterShared);
    return out;
}

QString NoteTextExport::buildMarkdown(const MeetingNote &note)
{
    QString out;
    line(out, QStringLiteral("# ") + displayTitle(note));
    emptyLine(out);
    // The front matter opens only for a date, a duration or a category. Tags are written inside it
    // but never open it alone, and a present but unusable duration leaves the block without its
    // line.
    if (note.recordedAt() || note.durationSeconds() || !note.category().isEmpty()) {
        line(out, QStringLiteral("---"));
        if (note.recordedAt())
            line(out, QStringLiteral("date: ") + note.recordedAt()->toIsoString().left(16));
        if (const auto d = durationText(note))
            line(out, QStringLiteral("duration: ") + *d);
        if (!note.category().isEmpty())
            line(out, QStringLiteral("category: ") + note.category());
        if (!note.tags().isEmpty())
            line(out, QStringLiteral("tags: [") + note.tags().join(QStringLiteral(", ")) + QLatin1Char(']'));
        line(out, QStringLiteral("---"));
        emptyLine(out);
    }
    if (note.summary()) {
        line(out, QStringLiteral("## Summary"));
        emptyLine(out);
        line(out, *note.summary());
        emptyLine(out);
    }
    if (!note.points().isEmpty()) {
        line(out, QStringLiteral("## Key Points"));
        emptyLine(out);
        for (const MeetingPoint &p : note.points())
            line(out, markdownPrefix(p.type) + QLatin1Char(' ') + p.text);
        emptyLine(out);
    }
    if (!note.participants().isEmpty()) {
        line(out, QStringLiteral("## Participants"));
        emptyLine(out);
        for (const QString &p : note.participants())
            line(out, QStringLiteral("- ") + p);
        emptyLine(out);
    }
    if (!note.transcript().isEmpty()) {
        line(out, QStringLiteral("## Transcript"));
        emptyLine(out);
        line(out, note.transcript());
        emptyLine(out);
    }
    line(out, QStringLiteral("---"));
    line(out, QStringLiteral("*Generated by Norvelo*"));
    return out;
}

QString NoteTextExport::buildEmailBody(const MeetingNote &note)
{
    QString out;
    line(out, displayTitle(note));
    emptyLine(out);
    // The title's own empty line comes first here, and the shared block adds another after the
    // date and duration.
    metaSummaryAndPoints(out, note, QStringLiteral("SUMMARY"), QStringLiteral("KEY POINTS"));
    line(out, QStringLiteral("-- Sent from Norvelo"));
    return out;
}

QString NoteTextExport::buildSummaryShareText(const MeetingNote &note)
{
    QString out;
    line(out, displayTitle(note));
    emptyLine(out);
    if (note.summary()) {
        line(out, *note.summary());
        emptyLine(out);
    }
    if (!note.tags().isEmpty()) {
        QStringList tags;
        // Each tag becomes a hashtag, so tags a and b give "Tags: #a #b".
        for (const QString &t : note.tags())
            tags << QLatin1Char('#') + t;
        line(out, QStringLiteral("Tags: ") + tags.join(QLatin1Char(' ')));
    }
    if (!note.points().isEmpty()) {
        emptyLine(out);
        pointLines(out, note);
    }
    emptyLine(out);
    line(out, kFooterShared);
    return out;
}

QString NoteTextExport::buildClipboardSummary(const MeetingNote &note)
{
    // No footer, date or duration; the summary and the points each follow an empty line only when
    // present.
    QString out;
    line(out, displayTitle(note));
    if (note.summary()) {
        emptyLine(out);
        line(out, *note.summary());
    }
    if (!note.points().isEmpty()) {
        emptyLine(out);
        pointLines(out, note);
    }
    return out;
}

QString NoteTextExport::buildBatchText(const QList<MeetingNote> &notes)
{
    static const QString rule = QString(40, QChar(0x2500));
    QString out;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        if (i > 0) {
            // Each note's text already ends in a newline, so this one leaves an empty line above
            // the rule, and the two after it leave one below.
            out += QLatin1Char('\n');
            out += rule;
            out += QStringLiteral("\n\n");
        }
        out += buildFullNoteText(notes[i]);
    }
    return out;
}

// Spaces, line breaks and "&" are percent-encoded from UTF-8, so a body line break becomes %0A and
// cannot end the mailto field early.
QByteArray NoteTextExport::encodeUriComponent(const QString &text)
{
    // toPercentEncoding leaves A-Z a-z 0-9 - . _ ~ alone; the rest of the component set is added here.
    return QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()"));
}

QUrl NoteTextExport::emailLink(const MeetingNote &note)
{
    const QByteArray link = QByteArrayLiteral("mailto:?subject=") + encodeUriComponent(displayTitle(note))
        + QByteArrayLiteral("&body=") + encodeUriComponent(buildEmailBody(note));
    // The recipient is left empty and both parts are already encoded; StrictMode makes an invalid
    // encoded sequence give an invalid QUrl rather than a repaired one.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

} // namespace norvel
