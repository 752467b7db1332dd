/*
 * Parses a note record from JSON and writes it back in a fixed key order. It builds new note
 * values through copyWith and answers equality, hashing and case-insensitive search. Each
 * MeetingNote is a handle to one shared, const Data; nothing changes a Data after it is built,
 * except its lazily filled search cache. The transcript is kept outside Fields, as UTF-8, or as a
 * QString when it holds a lone surrogate, and every reader picks whichever store is in use.
 * searchText fills the cache once per Data, and transcriptContains uses its trigram bits to skip
 * most scans of long transcripts.
 */
#include "data/models/meeting_note.h"

#include "data/models/note_duration.h"
#include "data/models/note_json.h"
#include "data/models/note_text.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <utility>

namespace norvel {

namespace {

// ORs every byte together, so the result stays below 0x80 only if no byte has its high bit set; an
// empty array counts as ASCII.
bool isAscii(const QByteArray &utf8)
{
    const auto *b = reinterpret_cast<const uchar *>(utf8.constData());
    uchar any = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i)
        any |= b[i];
    return any < 0x80;
}

uchar asciiLower(uchar c)
{
    // Adding 32 moves 'A' (65) to 'a' (97); bytes outside A–Z, including UTF-8 lead and
    // continuation bytes, pass through unchanged.
    return uchar(c >= 'A' && c <= 'Z' ? c + 32 : c);
}

// UTF-8 cannot encode an unpaired surrogate, so text with one is kept as UTF-16. For example,
// 0xD83D followed by 0xDE00 is a valid pair and is skipped, while a lone 0xDC00, or 0xD800 as the
// last unit, returns true.
bool hasLoneSurrogate(const QString &text)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0xd800 || c > 0xdfff)
            continue;
        // True for a low surrogate with no high one before it, or for a high surrogate that is
        // last or is not followed by a low one.
        if (c >= 0xdc00 || i + 1 == n || u[i + 1] < 0xdc00 || u[i + 1] > 0xdfff)
            return true;
        // Steps over the low half of a valid pair so it is not checked again as a lone low
        // surrogate.
        ++i;
    }
    return false;
}

// For a plain field: an unset change keeps the field, and a set one replaces it.
template<class T>
void apply(T &field, const std::optional<T> &change)
{
    if (change)
        field = *change;
}

// For an optional field: an unset outer optional keeps the field, and an engaged one is assigned
// whole. Passing none<T> engages the outer optional with an empty inner one, which clears the
// field.
template<class T>
void apply(std::optional<T> &field, const std::optional<std::optional<T>> &change)
{
    if (change)
        field = *change;
}

// A missing or null key gives an empty map; any other non-object, or any non-string member,
// throws. Keys are inserted in the order members() yields them.
OrderedMap<QString> readStringMap(const JsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return {};
    if (!v.isObject())
        throw NoteFormatException(QStringLiteral("\"transcripts_by_lang\" must be an object or null"));
    OrderedMap<QString> out;
    for (const auto &[key, value] : v.members()) {
        if (!value.isString())
            throw NoteFormatException(QStringLiteral("\"transcripts_by_lang\" must hold only strings"));
        out.insert(key, value.toString());
    }
    return out;
}

// Same rules as readStringMap, but each member must be an object and is parsed as a NoteVariant.
OrderedMap<NoteVariant> readVariantMap(const JsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return {};
    if (!v.isObject())
        throw NoteFormatException(QStringLiteral("\"variants_by_lang\" must be an object or null"));
    OrderedMap<NoteVariant> out;
    for (const auto &[key, value] : v.members()) {
        if (!value.isObject())
            throw NoteFormatException(QStringLiteral("\"variants_by_lang\" must hold only objects"));
        out.insert(key, NoteVariant::fromJson(value));
    }
    return out;
}

// An absent value is written as JSON null rather than being left out, so the key is always
// present.
void writeReal(JsonWriter &w, const std::optional<double> &v)
{
    if (v)
        w.real(*v);
    else
        w.null();
}

void writeDate(JsonWriter &w, const std::optional<DateTime> &d)
{
    if (d)
        w.string(d->toIsoString());
    else
        w.null();
}

// The 0/1 presence tag keeps an absent value from hashing like a present one. DateTime is mixed in
// through its hashValue().
template<class T>
size_t hashOpt(const std::optional<T> &v, size_t seed)
{
    if (!v)
        return qHashMulti(seed, 0);
    if constexpr (std::is_same_v<T, DateTime>)
        return qHashMulti(seed, 1, v->hashValue());
    else
        return qHashMulti(seed, 1, *v);
}

} // namespace

// Inside a Data the transcript member is always empty, so this comparison leaves out the text;
// MeetingNote::operator== compares the held transcript separately.
bool MeetingNote::Fields::operator==(const Fields &o) const
{
    return id == o.id && transcript == o.transcript && title == o.title && summary == o.summary && points == o.points
        && participants == o.participants && tags == o.tags && category == o.category
        && durationSeconds == o.durationSeconds && recordedAt == o.recordedAt && starred == o.starred
        && pinned == o.pinned && audioUrl == o.audioUrl && localAudioPath == o.localAudioPath
        && processing == o.processing && processingStage == o.processingStage
        && processingProgress == o.processingProgress && processingCancelled == o.processingCancelled
        && transcriptsByLang == o.transcriptsByLang && variantsByLang == o.variantsByLang && localOnly == o.localOnly
        && transcriptionMode == o.transcriptionMode && aiTier == o.aiTier
        && generatedDetailLevel == o.generatedDetailLevel && createdDate == o.createdDate
        && updatedDate == o.updatedDate && deletedAt == o.deletedAt && ownerUid == o.ownerUid;
}

MeetingNote::MeetingNote() : MeetingNote(Fields{})
{ }

// Exactly one store receives the text: the QString when it has a lone surrogate, otherwise the
// UTF-8. For empty text both stay empty and the flag is false.
void MeetingNote::Data::holdTranscript(const QString &text)
{
    transcriptIsWide = hasLoneSurrogate(text);
    transcriptWide = transcriptIsWide ? text : QString();
    transcriptUtf8 = transcriptIsWide ? QByteArray() : text.toUtf8();
}

// std::exchange moves the transcript out of the fields, leaving them empty, so the text is held
// only once and Fields== never sees it.
MeetingNote::MeetingNote(Fields fields)
{
    auto data = std::make_shared<Data>();
    data->f = std::move(fields);
    data->holdTranscript(std::exchange(data->f.transcript, QString()));
    d = std::move(data);
}

// Two handles to the same Data are equal without comparing fields; otherwise both transcript
// stores and all fields are compared.
bool MeetingNote::operator==(const MeetingNote &o) const
{
    return d == o.d
        || (d->transcriptUtf8 == o.d->transcriptUtf8 && d->transcriptWide == o.d->transcriptWide && d->f == o.d->f);
}

QString MeetingNote::transcript() const
{
    // UTF-8 is decoded into a new QString on every call, so callers in loops should keep the
    // result.
    return d->transcriptIsWide ? d->transcriptWide : JsonValue::textOfUtf8(d->transcriptUtf8);
}

QByteArray MeetingNote::transcriptUtf8() const
{
    // Only the surrogate case encodes here; the usual case returns the held array.
    return d->transcriptIsWide ? d->transcriptWide.toUtf8() : d->transcriptUtf8;
}

// For the UTF-8 store, the first ASCII byte that is not a space answers false without decoding. A
// byte of 0x80 or more stops the scan and falls through to a full decode. For example, "  \n" ends
// the loop and decodes to a blank string, so the result is true. The wide store always decodes.
bool MeetingNote::transcriptIsBlank() const
{
    if (!d->transcriptIsWide) {
        for (const char c : d->transcriptUtf8) {
            if (uchar(c) >= 0x80)
                break; // other space characters exist: decode
            if (!QChar::isSpace(uchar(c)))
                return false;
        }
    }
    return transcript().trimmed().isEmpty();
}

// Fills a Data directly instead of going through the Fields constructor, so the transcript goes
// straight into a store. f.transcript is never assigned and stays empty, as the Data invariant
// requires.
MeetingNote MeetingNote::fromJson(const JsonValue &obj)
{
    using namespace noteJson;
    auto data = std::make_shared<Data>();
    Fields &f = data->f;
    f.id = optionalString(obj.value(u"id"), u"id");
    // A long transcript comes as the UTF-8 it was read from: it is held without a UTF-16 copy.
    if (const JsonValue &t = obj.value(u"transcript"); t.holdsUtf8())
        data->transcriptUtf8 = t.utf8();
    else
        data->holdTranscript(requiredString(obj, u"transcript"));
    f.title = optionalString(obj.value(u"title"), u"title");
    f.summary = optionalString(obj.value(u"summary"), u"summary");
    f.points = noteJson::points(obj.value(u"points"), u"points");
    f.participants = stringList(obj.value(u"participants"), u"participants");
    f.tags = stringList(obj.value(u"tags"), u"tags");
    // An absent or null category falls back to "other", the same as the Fields default.
    f.category = optionalString(obj.value(u"category"), u"category").value_or(QStringLiteral("other"));
    // A damaged file's length reads as none, as a cloud document's does.
    if (const std::optional<double> d = real(obj.value(u"duration_seconds"), u"duration_seconds"))
        f.durationSeconds = usableDurationSeconds(*d);
    f.recordedAt = date(obj.value(u"recorded_at"), u"recorded_at");
    f.starred = flag(obj.value(u"starred"), u"starred");
    f.pinned = flag(obj.value(u"pinned"), u"pinned");
    f.audioUrl = optionalString(obj.value(u"audio_url"), u"audio_url");
    f.localAudioPath = optionalString(obj.value(u"localAudioPath"), u"localAudioPath");
    f.processing = flag(obj.value(u"processing"), u"processing");
    f.processingStage = optionalString(obj.value(u"processingStage"), u"processingStage");
    f.processingProgress = real(obj.value(u"processingProgress"), u"processingProgress");
    f.processingCancelled = flag(obj.value(u"processingCancelled"), u"processingCancelled");
    f.transcriptsByLang = readStringMap(obj.value(u"transcripts_by_lang"));
    f.variantsByLang = readVariantMap(obj.value(u"variants_by_lang"));
    f.localOnly = flag(obj.value(u"local_only"), u"local_only");
    f.transcriptionMode = optionalString(obj.value(u"transcription_mode"), u"transcription_mode");
    f.aiTier = optionalString(obj.value(u"ai_tier"), u"ai_tier");
    // An absent level falls back to 2, matching the Fields default.
    f.generatedDetailLevel = integer(obj.value(u"generated_detail_level"), u"generated_detail_level").value_or(2);
    f.createdDate = date(obj.value(u"created_date"), u"created_date");
    // The last change keeps the offset it was made under, so it compares as an instant in any zone.
    f.updatedDate = date(obj.value(u"updated_date"), u"updated_date", true);
    f.deletedAt = date(obj.value(u"deleted_at"), u"deleted_at");
    f.ownerUid = optionalString(obj.value(u"owner_uid"), u"owner_uid");
    // The private constructor wraps the Data as built, without calling holdTranscript again.
    return MeetingNote(std::shared_ptr<const Data>(std::move(data)));
}

// Keys are written in the same order on every call. Absent optional values become null, except
// ownerUid, and the transcript is written from whichever store holds it.
void MeetingNote::writeJson(JsonWriter &w) const
{
    using namespace noteJson;
    const Fields &f = d->f;
    w.beginObject();
    w.key("id");
    writeOptionalString(w, f.id);
    w.key("transcript");
    if (d->transcriptIsWide)
        w.string(d->transcriptWide);
    else
        w.stringUtf8(d->transcriptUtf8);
    w.key("title");
    writeOptionalString(w, f.title);
    w.key("summary");
    writeOptionalString(w, f.summary);
    w.key("points");
    writePoints(w, f.points);
    w.key("participants");
    writeStringList(w, f.participants);
    w.key("tags");
    writeStringList(w, f.tags);
    w.key("category");
    w.string(f.category);
    w.key("duration_seconds");
    writeReal(w, f.durationSeconds);
    w.key("recorded_at");
    writeDate(w, f.recordedAt);
    w.key("starred");
    w.boolean(f.starred);
    w.key("pinned");
    w.boolean(f.pinned);
    w.key("audio_url");
    writeOptionalString(w, f.audioUrl);
    w.key("localAudioPath");
    writeOptionalString(w, f.localAudioPath);
    w.key("processing");
    w.boolean(f.processing);
    w.key("processingStage");
    writeOptionalString(w, f.processingStage);
    w.key("processingProgress");
    writeReal(w, f.processingProgress);
    w.key("processingCancelled");
    w.boolean(f.processingCancelled);
    w.key("transcripts_by_lang");
    // Both maps are always written as objects, even when empty; readStringMap and readVariantMap
    // also accept null on input.
    w.beginObject();
    for (const auto &e : f.transcriptsByLang) {
        w.key(e.first);
        w.string(e.second);
    }
    w.endObject();
    w.key("variants_by_lang");
    w.beginObject();
    for (const auto &e : f.variantsByLang) {
        w.key(e.first);
        e.second.writeJson(w);
    }
    w.endObject();
    w.key("local_only");
    w.boolean(f.localOnly);
    w.key("transcription_mode");
    writeOptionalString(w, f.transcriptionMode);
    w.key("ai_tier");
    writeOptionalString(w, f.aiTier);
    w.key("generated_detail_level");
    w.integer(f.generatedDetailLevel);
    w.key("created_date");
    writeDate(w, f.createdDate);
    w.key("updated_date");
    writeDate(w, f.updatedDate);
    w.key("deleted_at");
    writeDate(w, f.deletedAt);
    // Only when set: the file of a note without owner stays as earlier builds wrote it.
    if (f.ownerUid) {
        w.key("owner_uid");
        w.string(*f.ownerUid);
    }
    w.endObject();
}

QByteArray MeetingNote::toJson() const
{
    QByteArray out;
    JsonWriter w(&out);
    writeJson(w);
    return out;
}

// processingProgress is set to none<double>, which engages the outer optional and so clears the
// progress. Moving stageText into processingStage likewise engages the outer optional, so a
// nullopt stage clears the stage instead of leaving it unchanged.
MeetingNote::Changes MeetingNote::Changes::processingEnded(std::optional<QString> stageText)
{
    Changes c;
    c.processing = false;
    c.processingStage = std::move(stageText);
    c.processingProgress = none<double>;
    return c;
}

// Starts from a copy of this change. Then, for each listed member pointer that `more` sets, it
// takes `more`'s value. A clear in `more` (none<T>) counts as set and wins, for example over a
// title set here. A Changes member missing from the tuple would never be taken from `more`.
MeetingNote::Changes MeetingNote::Changes::merged(const Changes &more) const
{
    Changes out = *this;
    auto take = [&](auto field) {
        if (more.*field)
            out.*field = more.*field;
    };
    std::apply([&](auto... field) { (take(field), ...); },
               std::make_tuple(&Changes::id, &Changes::transcript, &Changes::title, &Changes::summary, &Changes::points,
                               &Changes::participants, &Changes::tags, &Changes::category, &Changes::durationSeconds,
                               &Changes::recordedAt, &Changes::starred, &Changes::pinned, &Changes::audioUrl,
                               &Changes::localAudioPath, &Changes::processing, &Changes::processingStage,
                               &Changes::processingProgress, &Changes::processingCancelled, &Changes::transcriptsByLang,
                               &Changes::variantsByLang, &Changes::localOnly, &Changes::transcriptionMode,
                               &Changes::aiTier, &Changes::generatedDetailLevel, &Changes::createdDate,
                               &Changes::updatedDate, &Changes::deletedAt, &Changes::ownerUid));
    return out;
}

// Lists the same fields that sameSyncedContent compares, transcript included; id, updatedDate and
// ownerUid are in neither list.
bool MeetingNote::Changes::setsSyncedField() const
{
    return transcript || title || summary || points || participants || tags || category || durationSeconds || recordedAt
        || starred || pinned || audioUrl || transcriptsByLang || variantsByLang || createdDate;
}

// The transcript is compared store by store, with both the UTF-8 and the UTF-16 store having to
// match.
bool MeetingNote::sameSyncedContent(const MeetingNote &o) const
{
    if (d == o.d)
        return true;
    const Fields &a = d->f;
    const Fields &b = o.d->f;
    return a.title == b.title && a.summary == b.summary && a.points == b.points && a.participants == b.participants
        && a.tags == b.tags && a.category == b.category && a.durationSeconds == b.durationSeconds
        && a.recordedAt == b.recordedAt && a.starred == b.starred && a.pinned == b.pinned && a.audioUrl == b.audioUrl
        && a.transcriptsByLang == b.transcriptsByLang && a.variantsByLang == b.variantsByLang
        && a.createdDate == b.createdDate && d->transcriptUtf8 == o.d->transcriptUtf8
        && d->transcriptWide == o.d->transcriptWide;
}

// Always builds a fresh Data, so the new value starts with an empty search cache. A new transcript
// goes through holdTranscript and is checked for lone surrogates again; otherwise the three
// transcript members are assigned from the old Data. Fields are then patched one by one through
// apply.
MeetingNote MeetingNote::copyWith(const Changes &c) const
{
    auto data = std::make_shared<Data>();
    data->f = d->f;
    Fields &f = data->f;
    if (c.transcript) {
        data->holdTranscript(*c.transcript);
    } else {
        data->transcriptUtf8 = d->transcriptUtf8;
        data->transcriptWide = d->transcriptWide;
        data->transcriptIsWide = d->transcriptIsWide;
    }
    apply(f.id, c.id);
    apply(f.title, c.title);
    apply(f.summary, c.summary);
    apply(f.points, c.points);
    apply(f.participants, c.participants);
    apply(f.tags, c.tags);
    apply(f.category, c.category);
    apply(f.durationSeconds, c.durationSeconds);
    apply(f.recordedAt, c.recordedAt);
    apply(f.starred, c.starred);
    apply(f.pinned, c.pinned);
    apply(f.audioUrl, c.audioUrl);
    apply(f.localAudioPath, c.localAudioPath);
    apply(f.processing, c.processing);
    apply(f.processingStage, c.processingStage);
    apply(f.processingProgress, c.processingProgress);
    apply(f.processingCancelled, c.processingCancelled);
    apply(f.transcriptsByLang, c.transcriptsByLang);
    apply(f.variantsByLang, c.variantsByLang);
    apply(f.localOnly, c.localOnly);
    apply(f.transcriptionMode, c.transcriptionMode);
    apply(f.aiTier, c.aiTier);
    apply(f.generatedDetailLevel, c.generatedDetailLevel);
    apply(f.createdDate, c.createdDate);
    apply(f.updatedDate, c.updatedDate);
    apply(f.deletedAt, c.deletedAt);
    apply(f.ownerUid, c.ownerUid);
    return MeetingNote(std::shared_ptr<const Data>(std::move(data)));
}

// The trigram filter runs first and answers most misses on long transcripts. A non-ASCII
// transcript is searched byte for byte in its lower-cased copy. An ASCII transcript is searched in
// its own bytes, folding case as it reads, and the word must already be in search form.
bool MeetingNote::transcriptContains(const QByteArray &word) const
{
    const SearchText &s = searchText();
    if (!s.transcriptMayContain(word))
        return false;
    if (!s.transcriptIsAscii)
        return ::memmem(s.transcript.constData(), size_t(s.transcript.size()), word.constData(), size_t(word.size()))
            != nullptr;
    // The lower-cased ASCII text holds only ASCII, so a word with any other byte cannot be in it.
    const qsizetype m = word.size();
    // An empty word is found in any ASCII transcript.
    if (m == 0)
        return true;
    for (const char c : word)
        if (uchar(c) >= 0x80)
            return false;
    const auto *u = reinterpret_cast<const uchar *>(d->transcriptUtf8.constData());
    const auto *w = reinterpret_cast<const uchar *>(word.constData());
    const uchar first = w[0];
    // Both cases of the first byte are matched directly, so the outer loop lowers nothing. Only
    // candidates go on to the per-byte asciiLower comparison.
    const uchar firstUpper = (first >= 'a' && first <= 'z') ? uchar(first - 32) : first;
    // If the transcript is shorter than the word, last is negative, the loop never runs and the
    // result is false. For "meet" in "Team MEETING", index 5 matches 'M' and the next three bytes
    // lower to "eet", so the result is true.
    const qsizetype last = d->transcriptUtf8.size() - m;
    for (qsizetype i = 0; i <= last; ++i) {
        if (u[i] != first && u[i] != firstUpper)
            continue;
        qsizetype k = 1;
        while (k < m && asciiLower(u[i + k]) == w[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

// ASCII text comes out with one byte per UTF-16 unit, for example "Hello" becomes "hello". The
// first unit of 0x80 or more drops the partial buffer and lowers the whole string with Qt's
// toLower. Empty text gives an empty array.
QByteArray MeetingNote::searchForm(const QString &text)
{
    // Most text is ASCII: lower it byte by byte; anything else takes Qt's full mapping.
    const char16_t *u = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    char *p = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c >= 0x80)
            return text.toLower().toUtf8();
        p[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return out;
}

const MeetingNote::SearchText &MeetingNote::searchText() const
{
    // std::call_once on the Data's own flag runs the builder once per Data, for every handle that
    // shares it and even with concurrent callers; the cache is mutable because Data is reached
    // only through const pointers.
    std::call_once(d->searchOnce, [this] {
        const Fields &f = d->f;
        SearchText &s = d->search;
        s.title = f.title ? searchForm(*f.title) : QByteArray();
        s.summary = f.summary ? searchForm(*f.summary) : QByteArray();
        s.category = searchForm(f.category);
        const QByteArray &text = d->transcriptUtf8;
        // Only an ASCII UTF-8 transcript skips the lowered copy; s.transcript stays empty for it.
        s.transcriptIsAscii = !d->transcriptIsWide && isAscii(text);
        if (d->transcriptIsWide) {
            s.transcript = searchForm(d->transcriptWide);
        } else if (!s.transcriptIsAscii) {
            s.transcript = searchForm(QString::fromUtf8(text));
            // If lowering changed nothing, the note's own array is assigned, so both refer to the
            // same bytes rather than holding two equal copies.
            if (s.transcript == text)
                s.transcript = text; // already lower case: share the note's own text
        }
        // The size check uses max because s.transcript is empty in the ASCII case. The table has 1
        // << (15 − 6) = 512 quint64 words, which is 32,768 = 2^15 bits.
        if (std::max(text.size(), s.transcript.size()) >= 4096) {
            s.transcriptTrigrams.assign(size_t(1) << (SearchText::kTrigramBits - 6), 0);
            const auto mark = [&s](uchar a, uchar b, uchar c) {
                const quint32 slot = SearchText::trigramSlot(a, b, c);
                // slot >> 6 picks the word and slot & 63 the bit; for example, slot 1000 sets bit
                // 40 of word 15.
                s.transcriptTrigrams[slot >> 6] |= quint64(1) << (slot & 63);
            };
            // ASCII bytes are lowered as they are marked, so the bits match the trigrams of a
            // lower-cased search word queried in transcriptMayContain.
            if (s.transcriptIsAscii) {
                const auto *u = reinterpret_cast<const uchar *>(text.constData());
                for (qsizetype i = 0; i + 2 < text.size(); ++i)
                    mark(asciiLower(u[i]), asciiLower(u[i + 1]), asciiLower(u[i + 2]));
            } else {
                const auto *b = reinterpret_cast<const uchar *>(s.transcript.constData());
                for (qsizetype i = 0; i + 2 < s.transcript.size(); ++i)
                    mark(b[i], b[i + 1], b[i + 2]);
            }
        }
        // Lists keep the order of the fields, one search form per tag, participant and point.
        for (const QString &t : f.tags)
            s.tags.append(searchForm(t));
        for (const QString &p : f.participants)
            s.participants.append(searchForm(p));
        for (const MeetingPoint &p : f.points)
            s.points.append(searchForm(p.text));
    });
    return d->search;
}

QString MeetingNote::toString() const
{
    using namespace noteText;
    const Fields &f = d->f;
    // The transcript is decoded here, while the other values are formatted through show.
    return describe("MeetingNote",
                    {{"id", show(f.id)},
                     {"transcript", transcript()},
                     {"title", show(f.title)},
                     {"summary", show(f.summary)},
                     {"points", show(f.points)},
                     {"participants", show(f.participants)},
                     {"tags", show(f.tags)},
                     {"category", f.category},
                     {"durationSeconds", show(f.durationSeconds)},
                     {"recordedAt", show(f.recordedAt)},
                     {"starred", show(f.starred)},
                     {"pinned", show(f.pinned)},
                     {"audioUrl", show(f.audioUrl)},
                     {"localAudioPath", show(f.localAudioPath)},
                     {"processing", show(f.processing)},
                     {"processingStage", show(f.processingStage)},
                     {"processingProgress", show(f.processingProgress)},
                     {"processingCancelled", show(f.processingCancelled)},
                     {"transcriptsByLang", show(f.transcriptsByLang)},
                     {"variantsByLang", show(f.variantsByLang)},
                     {"localOnly", show(f.localOnly)},
                     {"transcriptionMode", show(f.transcriptionMode)},
                     {"aiTier", show(f.aiTier)},
                     {"generatedDetailLevel", QString::number(f.generatedDetailLevel)},
                     {"createdDate", show(f.createdDate)},
                     {"updatedDate", show(f.updatedDate)},
                     {"deletedAt", show(f.deletedAt)},
                     {"ownerUid", show(f.ownerUid)}});
}

// Each field that operator== compares goes into the hash, including both transcript stores.
size_t qHash(const MeetingNote &n, size_t seed)
{
    const auto &f = n.d->f;
    seed = hashOpt(f.id, seed);
    seed = qHashMulti(seed, n.d->transcriptUtf8, n.d->transcriptWide, f.category, f.starred, f.pinned, f.processing,
                      f.processingCancelled, f.localOnly, f.generatedDetailLevel);
    seed = hashOpt(f.title, seed);
    seed = hashOpt(f.summary, seed);
    seed = qHashRange(f.points.begin(), f.points.end(), seed);
    seed = qHashRange(f.participants.begin(), f.participants.end(), seed);
    seed = qHashRange(f.tags.begin(), f.tags.end(), seed);
    seed = hashOpt(f.durationSeconds, seed);
    seed = hashOpt(f.recordedAt, seed);
    seed = hashOpt(f.audioUrl, seed);
    seed = hashOpt(f.localAudioPath, seed);
    seed = hashOpt(f.processingStage, seed);
    seed = hashOpt(f.processingProgress, seed);
    seed = hashOpt(f.transcriptionMode, seed);
    seed = hashOpt(f.aiTier, seed);
    seed = hashOpt(f.createdDate, seed);
    seed = hashOpt(f.updatedDate, seed);
    seed = hashOpt(f.deletedAt, seed);
    seed = hashOpt(f.ownerUid, seed);
    // Maps compare regardless of order, so their entries are combined order-independently.
    size_t maps = 0;
    for (const auto &e : f.transcriptsByLang)
        maps += qHashMulti(0, e.first, e.second);
    for (const auto &e : f.variantsByLang)
        maps += qHashMulti(0, e.first, qHash(e.second));
    // The order-independent map sum goes into the seed last, as a single value.
    return qHashMulti(seed, maps);
}

} // namespace norvel
