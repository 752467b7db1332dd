#include "services/sync_payload_estimator.h"

namespace norvel {

namespace {
qint64 utf8Size(const QString &text)
{
    // Counted without building the UTF-8 copy: this runs on every rebuild of the language sheet.
    qint64 bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

qint64 optionalSize(const std::optional<QString> &text)
{
    return text ? utf8Size(*text) : 0;
}

qint64 pointsSize(const QList<MeetingPoint> &points)
{
    qint64 bytes = 0;
    for (const MeetingPoint &p : points)
        bytes += utf8Size(p.text) + 16;
    return bytes;
}

qint64 listSize(const QStringList &items)
{
    qint64 bytes = 0;
    for (const QString &s : items)
        bytes += utf8Size(s) + 4;
    return bytes;
}
} // namespace

bool SyncPayloadEstimator::isEmptyNote(const MeetingNote &note)
{
    return note.transcriptIsBlank() && note.tags().isEmpty() && note.points().isEmpty()
        && (!note.summary() || note.summary()->trimmed().isEmpty());
}

qint64 SyncPayloadEstimator::estimateBytes(const QList<MeetingNote> &notes, const QStringList &allowedLangs)
{
    const bool withSource = allowedLangs.contains(sourceLanguage);
    qint64 total = 0;
    for (const MeetingNote &note : notes) {
        if (note.localOnly() || isEmptyNote(note))
            continue;
        if (withSource) {
            total += note.transcriptUtf8().size() + optionalSize(note.title()) + optionalSize(note.summary())
                + pointsSize(note.points()) + listSize(note.tags()) + listSize(note.participants());
        }
        for (const auto &[code, variant] : note.variantsByLang()) {
            if (!allowedLangs.contains(code))
                continue;
            total += utf8Size(variant.transcript) + optionalSize(variant.title) + optionalSize(variant.summary)
                + pointsSize(variant.points) + listSize(variant.tags);
        }
    }
    return total;
}

} // namespace norvel
