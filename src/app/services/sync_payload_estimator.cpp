/*
 * Estimates upload sizes by counting UTF-8 bytes without encoding. estimateBytes adds up the texts
 * of the non-empty, non-local notes for the chosen languages. documentBytes and fitsInOneDocument
 * apply the store's own counting to one document through valueBytes, which walks nested maps and
 * lists and tracks the largest single string or bytes value.
 */
#include "services/sync_payload_estimator.h"

#include "services/doc_timestamp.h"
#include "services/document_value_codec.h"

#include <algorithm>

namespace norvel {

namespace {
qint64 utf8Size(const QString &text)
{
    // Counted without building the UTF-8 copy: this runs on every rebuild of the language sheet.
    qint64 bytes = 0;
    const qsizetype n = text.size();
    // Counts one UTF-16 unit at a time. Example: "a" is 1, U+00E9 is 2, U+20AC is 3, and a
    // surrogate pair is 4 with its second unit skipped. A lone surrogate counts as 3.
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

// The store's counting: a string is its UTF-8 bytes + 1, a number, time stamp or server time 8, a bool
// or null 1, a map its keys (UTF-8 + 1) and values, a list its values. largest: the biggest string seen.
qint64 valueBytes(const QVariant &v, qint64 &largest)
{
    const QMetaType type = v.metaType();
    // An invalid or null QVariant counts as a 1-byte null before the type switch is reached.
    if (!v.isValid() || v.isNull() || type.id() == QMetaType::Nullptr)
        return 1;
    switch (type.id()) {
    case QMetaType::Bool:
        return 1;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return 8;
    case QMetaType::QString: {
        const qint64 n = utf8Size(v.toString()) + 1;
        // largest keeps the length without the terminator, because valueLimitBytes is compared
        // against the bare value size.
        largest = std::max(largest, n - 1);
        return n;
    }
    case QMetaType::QByteArray: {
        const qint64 n = v.toByteArray().size() + 1;
        largest = std::max(largest, n - 1);
        return n;
    }
    case QMetaType::QStringList: {
        qint64 n = 0;
        for (const QString &s : v.toStringList())
            n += valueBytes(s, largest);
        return n;
    }
    case QMetaType::QVariantList: {
        qint64 n = 0;
        for (const QVariant &item : v.toList())
            n += valueBytes(item, largest);
        return n;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap m = v.toMap();
        qint64 n = 0;
        for (auto it = m.begin(); it != m.end(); ++it)
            n += utf8Size(it.key()) + 1 + valueBytes(it.value(), largest);
        return n;
    }
    default:
        break;
    }
    if (type == QMetaType::fromType<DocTimestamp>() || type == QMetaType::fromType<ServerTimestamp>())
        return 8;
    if (type == QMetaType::fromType<DocGeoPoint>())
        return 16;
    if (type == QMetaType::fromType<DocReference>())
        return utf8Size(v.value<DocReference>().name) + 1;
    // Any other type counts as its string form plus 1.
    return utf8Size(v.toString()) + 1;
}
} // namespace

bool SyncPayloadEstimator::isEmptyNote(const MeetingNote &note)
{
    return note.transcriptIsBlank() && note.tags().isEmpty() && note.points().isEmpty()
        && (!note.summary() || note.summary()->trimmed().isEmpty());
}

qint64 SyncPayloadEstimator::documentBytes(const QString &path, const QVariantMap &fields)
{
    qint64 largest = 0;
    // The name counts each collection and document id + 1, and 16 more; every document 32 more.
    qint64 bytes = 16 + 32;
    // Example: "users/u1/notes/n1" gives 6+3+6+3 = 18, plus 48, which is 66 before the fields.
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        bytes += utf8Size(segment) + 1;
    return bytes + valueBytes(QVariant(fields), largest);
}

bool SyncPayloadEstimator::fitsInOneDocument(const QString &path, const QVariantMap &fields)
{
    qint64 largest = 0;
    // This walk only finds the largest value; documentBytes walks the fields again for the total.
    valueBytes(QVariant(fields), largest);
    return largest <= valueLimitBytes && documentBytes(path, fields) <= documentLimitBytes;
}

qint64 SyncPayloadEstimator::estimateBytes(const QList<MeetingNote> &notes, const QStringList &allowedLangs)
{
    const bool withSource = allowedLangs.contains(sourceLanguage);
    qint64 total = 0;
    for (const MeetingNote &note : notes) {
        // Local-only and empty notes add nothing, whatever languages are chosen.
        if (note.localOnly() || isEmptyNote(note))
            continue;
        if (withSource) {
            // The source transcript is measured from its stored UTF-8 bytes; the other texts are
            // counted with utf8Size.
            total += note.transcriptUtf8().size() + optionalSize(note.title()) + optionalSize(note.summary())
                + pointsSize(note.points()) + listSize(note.tags()) + listSize(note.participants());
        }
        for (const auto &[code, variant] : note.variantsByLang()) {
            // A variant counts only when its code is in allowedLangs. Source fields count only
            // when the source code is present.
            if (!allowedLangs.contains(code))
                continue;
            total += utf8Size(variant.transcript) + optionalSize(variant.title) + optionalSize(variant.summary)
                + pointsSize(variant.points) + listSize(variant.tags);
        }
    }
    return total;
}

} // namespace norvel
