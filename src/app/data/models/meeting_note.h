#pragma once

#include "core/utils/date_time.h"
#include "core/utils/json_value.h"
#include "core/utils/json_writer.h"
#include "data/models/meeting_point.h"
#include "data/models/note_variant.h"
#include "data/models/ordered_map.h"

#include <QByteArrayList>
#include <QJsonObject>
#include <QMetaType>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace norvel {

// Passing `none<T>` for a field of copyWith clears it; leaving the field out keeps it.
template<class T>
inline const std::optional<T> none = std::nullopt;

// The stored note record: an immutable value that is cheap to copy (the fields are shared).
class MeetingNote
{
public:
    // Every field with its default; build a note with designated initialisers: MeetingNote({.transcript = t}).
    struct Fields
    {
        std::optional<QString> id = {};
        QString transcript = {};
        std::optional<QString> title = {};
        std::optional<QString> summary = {};
        QList<MeetingPoint> points = {};
        QStringList participants = {};
        QStringList tags = {};
        QString category = QStringLiteral("other");
        std::optional<double> durationSeconds = {};
        std::optional<DateTime> recordedAt = {};
        bool starred = false;
        bool pinned = false;
        std::optional<QString> audioUrl = {};
        std::optional<QString> localAudioPath = {};
        bool processing = false;
        std::optional<QString> processingStage = {};
        std::optional<double> processingProgress = {};
        bool processingCancelled = false;
        OrderedMap<QString> transcriptsByLang = {};
        OrderedMap<NoteVariant> variantsByLang = {};
        bool localOnly = false;
        std::optional<QString> transcriptionMode = {};
        std::optional<QString> aiTier = {};
        int generatedDetailLevel = 2;
        std::optional<DateTime> createdDate = {};
        std::optional<DateTime> updatedDate = {};
        std::optional<DateTime> deletedAt = {};
        // The account the note belongs to; none: whom the record of the last account names. Empty: two
        // accounts changed it, and it is nobody's until someone answers for it.
        std::optional<QString> ownerUid = {};

        bool operator==(const Fields &o) const;
    };

    // The fields copyWith may change. An "or none" field takes std::optional<T>: a value sets it, `none<T>` clears it.
    struct Changes
    {
        template<class T>
        using Set = std::optional<T>;
        template<class T>
        using SetOrClear = std::optional<std::optional<T>>;

        SetOrClear<QString> id = {};
        Set<QString> transcript = {};
        SetOrClear<QString> title = {};
        SetOrClear<QString> summary = {};
        Set<QList<MeetingPoint>> points = {};
        Set<QStringList> participants = {};
        Set<QStringList> tags = {};
        Set<QString> category = {};
        SetOrClear<double> durationSeconds = {};
        SetOrClear<DateTime> recordedAt = {};
        Set<bool> starred = {};
        Set<bool> pinned = {};
        SetOrClear<QString> audioUrl = {};
        SetOrClear<QString> localAudioPath = {};
        Set<bool> processing = {};
        SetOrClear<QString> processingStage = {};
        SetOrClear<double> processingProgress = {};
        Set<bool> processingCancelled = {};
        Set<OrderedMap<QString>> transcriptsByLang = {};
        Set<OrderedMap<NoteVariant>> variantsByLang = {};
        Set<bool> localOnly = {};
        SetOrClear<QString> transcriptionMode = {};
        SetOrClear<QString> aiTier = {};
        Set<int> generatedDetailLevel = {};
        SetOrClear<DateTime> createdDate = {};
        SetOrClear<DateTime> updatedDate = {};
        SetOrClear<DateTime> deletedAt = {};
        SetOrClear<QString> ownerUid = {};

        // Processing has ended: the note shows this stage text (none clears it) and no progress.
        static Changes processingEnded(std::optional<QString> stageText = std::nullopt);
        // This change with every field that `more` sets taken from `more`.
        Changes merged(const Changes &more) const;
        // Whether it sets a field of the cloud copy (see sameSyncedContent); the device's own state
        // (audio path, processing, local-only, mode, tier, detail level, trash date) is not one.
        bool setsSyncedField() const;
    };

    // Lower-cased searchable text as UTF-8, made once per note value (search runs on every keystroke,
    // and a byte search is quicker than a Unicode one). An ASCII transcript, the usual case, gets no
    // lower-cased copy: search folds the note's own UTF-8 text as it reads it, so the text is held once.
    struct SearchText
    {
        QByteArray title = {};
        QByteArray summary = {};
        QByteArray category = {};
        QByteArray transcript = {}; // empty when transcriptIsAscii
        bool transcriptIsAscii = false;
        QByteArrayList tags = {};
        QByteArrayList participants = {};
        QByteArrayList points = {};
        // Which hashed three-byte sequences the transcript holds (2^15 bits), for long transcripts only:
        // a word with a sequence the transcript lacks cannot be in it, so most misses skip the scan.
        std::vector<quint64> transcriptTrigrams = {};

        static constexpr int kTrigramBits = 15;
        static quint32 trigramSlot(uchar a, uchar b, uchar c)
        {
            return ((quint32(a) * 0x9E3779B1u) ^ (quint32(b) * 0x85EBCA77u) ^ (quint32(c) * 0xC2B2AE3Du))
                >> (32 - kTrigramBits);
        }
        // False only when the word (UTF-8 search form) certainly is not in the transcript.
        bool transcriptMayContain(const QByteArray &word) const
        {
            if (transcriptTrigrams.empty() || word.size() < 3)
                return true;
            const auto *w = reinterpret_cast<const uchar *>(word.constData());
            for (qsizetype i = 0; i + 2 < word.size(); ++i) {
                const quint32 slot = trigramSlot(w[i], w[i + 1], w[i + 2]);
                if (!(transcriptTrigrams[slot >> 6] & (quint64(1) << (slot & 63))))
                    return false;
            }
            return true;
        }
    };
    // The lower-case form search compares (language-independent Unicode mapping), in UTF-8.
    static QByteArray searchForm(const QString &text);
    // Whether the transcript's search form holds this word (a search form itself).
    bool transcriptContains(const QByteArray &word) const;

    MeetingNote();
    MeetingNote(Fields fields); // NOLINT: implicit so MeetingNote({.transcript = ...}) reads naturally

    // Throws NoteFormatException when the object does not fit the record.
    static MeetingNote fromJson(const JsonValue &obj);
    static MeetingNote fromJson(const QJsonObject &obj) { return fromJson(JsonValue::fromQJson(QJsonValue(obj))); }
    // The 27 keys in field order, and owner_uid when the note has an owner.
    void writeJson(JsonWriter &w) const;
    QByteArray toJson() const;

    MeetingNote copyWith(const Changes &changes) const;
    QString toString() const;

    const SearchText &searchText() const;

    const std::optional<QString> &id() const { return d->f.id; }
    // The transcript is held as UTF-8 (half the memory of the text's UTF-16 form for a long
    // transcript) and decoded on each call.
    QString transcript() const;
    // The transcript's UTF-8, shared with the note in the usual case: for sizes and writing without
    // decoding.
    QByteArray transcriptUtf8() const;
    // transcript().trimmed().isEmpty(), mostly without decoding.
    bool transcriptIsBlank() const;
    const std::optional<QString> &title() const { return d->f.title; }
    const std::optional<QString> &summary() const { return d->f.summary; }
    const QList<MeetingPoint> &points() const { return d->f.points; }
    const QStringList &participants() const { return d->f.participants; }
    const QStringList &tags() const { return d->f.tags; }
    const QString &category() const { return d->f.category; }
    const std::optional<double> &durationSeconds() const { return d->f.durationSeconds; }
    const std::optional<DateTime> &recordedAt() const { return d->f.recordedAt; }
    bool starred() const { return d->f.starred; }
    bool pinned() const { return d->f.pinned; }
    const std::optional<QString> &audioUrl() const { return d->f.audioUrl; }
    const std::optional<QString> &localAudioPath() const { return d->f.localAudioPath; }
    bool processing() const { return d->f.processing; }
    const std::optional<QString> &processingStage() const { return d->f.processingStage; }
    const std::optional<double> &processingProgress() const { return d->f.processingProgress; }
    bool processingCancelled() const { return d->f.processingCancelled; }
    const OrderedMap<QString> &transcriptsByLang() const { return d->f.transcriptsByLang; }
    const OrderedMap<NoteVariant> &variantsByLang() const { return d->f.variantsByLang; }
    bool localOnly() const { return d->f.localOnly; }
    const std::optional<QString> &transcriptionMode() const { return d->f.transcriptionMode; }
    const std::optional<QString> &aiTier() const { return d->f.aiTier; }
    int generatedDetailLevel() const { return d->f.generatedDetailLevel; }
    const std::optional<DateTime> &createdDate() const { return d->f.createdDate; }
    const std::optional<DateTime> &updatedDate() const { return d->f.updatedDate; }
    const std::optional<DateTime> &deletedAt() const { return d->f.deletedAt; }
    const std::optional<QString> &ownerUid() const { return d->f.ownerUid; }
    // Whether the note belongs to uid, with ownerless notes taken as `ownerless` says.
    bool ownedBy(const QString &uid, bool ownerless) const { return d->f.ownerUid ? *d->f.ownerUid == uid : ownerless; }

    bool operator==(const MeetingNote &o) const;
    bool operator!=(const MeetingNote &o) const { return !(*this == o); }
    // Equal in every field the cloud copy of a note carries, updatedDate aside: what another device sees.
    bool sameSyncedContent(const MeetingNote &o) const;
    // True when both handles share one value (no field comparison).
    bool isSameValue(const MeetingNote &o) const { return d == o.d; }

private:
    struct Data
    {
        Fields f; // its transcript stays empty: the text is held below
        // The text's UTF-8; a text with a lone surrogate has none and is held as it is instead.
        QByteArray transcriptUtf8;
        QString transcriptWide;
        bool transcriptIsWide = false;
        mutable std::once_flag searchOnce;
        mutable SearchText search;

        void holdTranscript(const QString &text);
    };
    explicit MeetingNote(std::shared_ptr<const Data> data) : d(std::move(data)) { }
    std::shared_ptr<const Data> d;

    friend size_t qHash(const MeetingNote &n, size_t seed);
};

size_t qHash(const MeetingNote &n, size_t seed = 0);

} // namespace norvel

Q_DECLARE_METATYPE(norvel::MeetingNote)
