/*
 * Tests the conversion between a meeting note and its cloud document. write turns a note into a
 * map of snake_case keys, with a server-timestamp marker for synced_at and only the listed
 * languages' variants. read turns such a map, with the document id and the store's write time,
 * back into a note, ignoring keys a device keeps to itself. readContent takes only content fields
 * and fills the rest from a given note, and mergedOver lays a written map over the cloud's copy.
 * ScopedZone sets the process time zone for a test, since date writing and the placing of
 * zone-less readings depend on it.
 */
#include "data/models/note_json.h"
#include "log_capture.h"
#include "scoped_zone.h"
#include "services/doc_timestamp.h"
#include "services/document_value_codec.h"
#include "services/note_cloud_document.h"

#include <QTest>

#include <limits>

using namespace norvel;
using namespace norvel::test;

namespace {
// Builds a NoteVariant whose every field derives from text, so variants for different languages
// compare unequal; structuredTranslated is set so its key appears among the written variant's
// keys.
NoteVariant variant(const QString &text)
{
    NoteVariant v;
    v.transcript = text;
    v.title = text + QStringLiteral(" title");
    v.points = {{QStringLiteral("action"), text + QStringLiteral(" point")}};
    v.tags = {text};
    v.category = QStringLiteral("planning");
    v.structuredTranslated = true;
    return v;
}

// Every field the cloud form carries, set.
MeetingNote syncedNote()
{
    // Every field here survives write followed by read, so a round trip compares equal to this
    // note; updatedDate keeps its +09:00 offset rather than taking the process zone.
    return MeetingNote({
        .id = QStringLiteral("n1"),
        .transcript = QStringLiteral("Speaker 1: hello"),
        .title = QStringLiteral("Budget"),
        .summary = QStringLiteral("Spend less."),
        .points = {{QStringLiteral("decision"), QStringLiteral("Freeze hiring")}},
        .participants = {QStringLiteral("Ana"), QStringLiteral("Ben")},
        .tags = {QStringLiteral("budget")},
        .category = QStringLiteral("planning"),
        .durationSeconds = 605.5,
        .recordedAt = DateTime::local(2026, 3, 1, 9, 30),
        .starred = true,
        .pinned = true,
        .audioUrl = QStringLiteral("https://example.invalid/a.m4a"),
        .transcriptsByLang = OrderedMap<QString>{{QStringLiteral("fr"), QStringLiteral("bonjour")}},
        .variantsByLang = OrderedMap<NoteVariant>{{QStringLiteral("fr"), variant(QStringLiteral("fr"))}},
        .createdDate = DateTime::local(2026, 3, 1, 9, 30),
        .updatedDate = DateTime::parseKeepingOffset(u"2026-03-01T18:00:00.000+09:00"),
    });
}

// Keys another device's document may carry; read must leave them out of the note, so their values
// are never checked.
const QVariantMap kDeviceOnly{{"localAudioPath", "/home/other/rec.m4a"},
                              {"processing", true},
                              {"processingStage", "Transcribing"},
                              {"processingProgress", 0.5},
                              {"processingCancelled", true},
                              {"local_only", true},
                              {"deleted_at", "2026-03-07T09:00:00Z"},
                              {"transcription_mode", "local"},
                              {"ai_tier", "pro"},
                              {"synced_at", QVariant::fromValue(DocTimestamp::fromEpochUs(1))},
                              {"device_id", "macOS_1"}};
} // namespace

class NoteCloudDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    // The wire form: its keys, the language maps filtered, the store's commit time; read back, it is the
    // note again, whatever the writing device kept to itself.
    void writtenDocumentReadsBackAsTheNote()
    {
        // Berlin is at +01:00 on 1 March, the offset expected for the local created_date below.
        ScopedZone zone("Europe/Berlin");
        // These device-only fields are set on the note, yet none of them is in the expected key
        // list below.
        const MeetingNote note = syncedNote().copyWith({
            .localAudioPath = std::optional<QString>(QStringLiteral("/rec/a.m4a")),
            .processing = true,
            .processingStage = std::optional<QString>(QStringLiteral("Summarising")),
            .localOnly = true,
            .aiTier = std::optional<QString>(QStringLiteral("free")),
        });
        // The second argument lists the languages to write: of the fr and de variants only fr is
        // kept. The last two arguments become device_id and app_version.
        const QVariantMap doc = NoteCloudDocument::write(
            note.copyWith({.variantsByLang = OrderedMap<NoteVariant>{{QStringLiteral("fr"), variant("fr")},
                                                                     {QStringLiteral("de"), variant("de")}}}),
            {QStringLiteral("__source__"), QStringLiteral("fr")}, QStringLiteral("linux_1"), QStringLiteral("1.2.0"));
        // Both lists are sorted so the comparison ignores key order.
        QStringList keys = doc.keys();
        QStringList expected{"id",           "transcript", "title",       "summary",          "points",
                             "participants", "tags",       "category",    "duration_seconds", "recorded_at",
                             "starred",      "pinned",     "audio_url",   "created_date",     "updated_date",
                             "synced_at",    "device_id",  "app_version", "variants_by_lang", "transcripts_by_lang"};
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        // synced_at goes up as the store's server-timestamp marker, not as a time taken from the
        // note.
        QVERIFY(DocumentValueCodec::isServerTimestamp(doc.value("synced_at")));
        QCOMPARE(doc.value("device_id").toString(), QStringLiteral("linux_1"));
        QCOMPARE(doc.value("app_version").toString(), QStringLiteral("1.2.0"));
        QCOMPARE(doc.value("variants_by_lang").toMap().keys(), QStringList{"fr"});
        // A written variant uses snake_case keys and carries no id or dates of its own.
        QCOMPARE(doc.value("variants_by_lang").toMap().value("fr").toMap().keys(),
                 (QStringList{"category", "participants", "points", "structured_translated", "summary", "tags", "title",
                              "transcript"}));
        // Each point goes up as a map of type and text.
        QCOMPARE(doc.value("points").toList().value(0).toMap(),
                 (QVariantMap{{"type", "decision"}, {"text", "Freeze hiring"}}));
        QCOMPARE(doc.value("created_date").toString(), QStringLiteral("2026-03-01T09:30:00.000+01:00"));

        // Reading the document gives back the base note: neither the device-only fields set before
        // writing nor the unlisted de variant return.
        QCOMPARE(NoteCloudDocument::read(QStringLiteral("n1"), doc, {}), syncedNote());
        // Another device's own keys are not taken over either.
        QVariantMap foreign = doc;
        foreign.insert(kDeviceOnly);
        QCOMPARE(NoteCloudDocument::read(QStringLiteral("n1"), foreign, {}), syncedNote());
        // Nothing but a transcript is needed; the id is the document's.
        QCOMPARE(NoteCloudDocument::read(QStringLiteral("x"), {{"transcript", "t"}, {"id", "other"}}, {}),
                 MeetingNote({.id = QStringLiteral("x"), .transcript = QStringLiteral("t")}));
        // A document without a transcript is refused.
        QVERIFY_THROWS_EXCEPTION(NoteFormatException,
                                 NoteCloudDocument::read(QStringLiteral("x"), {{"title", "t"}}, {}));
    }

    // Dates go up with the writer's offset, so another zone reads the same instant; without an offset
    // they read as local time. The last change keeps its offset, as the note file holds it.
    void datesCarryTheirZoneOffset()
    {
        // Tokyo is at +09:00, so the local 18:00 last change is 09:00Z, the same instant as the
        // UTC creation date.
        ScopedZone zone("Asia/Tokyo");
        const MeetingNote n = MeetingNote({.id = QStringLiteral("z"),
                                           .transcript = QStringLiteral("hello"),
                                           .createdDate = DateTime::utc(2026, 3, 1, 9),
                                           .updatedDate = DateTime::local(2026, 3, 1, 18)});
        // No device id or version is given, and only the source language is listed.
        const QVariantMap doc = NoteCloudDocument::write(n, {QStringLiteral("__source__")}, {}, {});
        QCOMPARE(doc.value("updated_date").toString(), QStringLiteral("2026-03-01T18:00:00.000+09:00"));
        // A UTC date goes up with Z rather than a numeric offset.
        QCOMPARE(doc.value("created_date").toString(), QStringLiteral("2026-03-01T09:00:00.000Z"));
        const qint64 instant = n.updatedDate()->toEpochUs();

        // New York is at -05:00 on 1 March, before its clocks go forward on 8 March.
        zone.set("America/New_York");
        const MeetingNote read = NoteCloudDocument::read(
            QStringLiteral("z"),
            {{"transcript", "t"},
             {"updated_date", doc.value("updated_date")},
             {"recorded_at", "2026-03-01T04:00:00.000"},
             {"created_date", QVariant::fromValue(DocTimestamp::fromEpochUs(n.createdDate()->toEpochUs()))}},
            {});
        // The written +09:00 offset is kept, not converted to New York's.
        QCOMPARE(read.updatedDate()->toIsoString(), QStringLiteral("2026-03-01T18:00:00.000+09:00"));
        QCOMPARE(read.updatedDate()->toEpochUs(), instant);
        QVERIFY(!read.recordedAt()->isUtc());
        QCOMPARE(read.recordedAt()->hour(), 4);
        QCOMPARE(read.recordedAt()->toEpochUs(), instant);
        QCOMPARE(read.createdDate()->toEpochUs(), n.createdDate()->toEpochUs());
    }

    // A last change written without a zone (as earlier builds and other writers of the document do) is
    // the writer's wall clock. It reads as this device's local time unless that puts it after the store's
    // write time: up to five minutes after, the writer's clock runs ahead and it is the write itself;
    // later, it is the latest instant at or before the write. Either way it goes back up under that offset.
    void aZoneLessChangeIsPlacedByTheStoresWriteTime_data()
    {
        QTest::addColumn<QByteArray>("zone"); // this device's
        QTest::addColumn<QString>("updated"); // as the document holds it
        QTest::addColumn<QString>("written"); // the store's write time
        QTest::addColumn<QString>("expected"); // the note's updatedDate
        QTest::addColumn<QString>("instant");
        // Worked row: in Honolulu (-10:00) a reading of 10:15 would be 20:15Z, hours after the
        // 04:44Z write. So the latest instant at or before the write with that wall clock is
        // taken: +05:45 gives 04:30Z, while +05:30 would give 04:45Z, after the write.
        const struct
        {
            // In the five-minutes-and-a-second row, 10:05:01 in UTC is 301 s past the 10:00Z
            // write, beyond the five-minute allowance. The latest fitting offset, +00:15, places
            // it at 09:50:01Z. At exactly five minutes the write itself, 10:00+00:00, is taken.
            const char *name, *zone, *updated, *written, *expected, *instant;
        } rows[] = {
            // One zone: the reading is exact, however late the upload.
            {"Tokyo change uploaded 20 hours later", "Asia/Tokyo", "2026-12-15T17:00:00.000", "2026-12-16T04:00:00Z",
             "2026-12-15T17:00:00.000+09:00", "2026-12-15T08:00:00Z"},
            {"Kolkata change uploaded two days later", "Asia/Kolkata", "2026-12-16T10:00:00.000",
             "2026-12-18T04:30:00Z", "2026-12-16T10:00:00.000+05:30", "2026-12-16T04:30:00Z"},
            {"Kathmandu change uploaded 14 minutes later", "Asia/Kathmandu", "2026-12-16T10:15:00.000",
             "2026-12-16T04:44:00Z", "2026-12-16T10:15:00.000+05:45", "2026-12-16T04:30:00Z"},
            {"Marquesas change uploaded 14 minutes later", "Pacific/Marquesas", "2026-12-16T00:00:00.000",
             "2026-12-16T09:44:00Z", "2026-12-16T00:00:00.000-09:30", "2026-12-16T09:30:00Z"},
            // New York's clocks go back from 02:00 EDT to 01:00 EST: a reading of the repeated hour is
            // its first pass.
            {"fall-back night, 01:50 uploaded at once", "America/New_York", "2026-11-01T01:50:00.000",
             "2026-11-01T05:50:30Z", "2026-11-01T01:50:00.000-04:00", "2026-11-01T05:50:00Z"},
            {"fall-back night, 01:50 uploaded in the second pass", "America/New_York", "2026-11-01T01:50:00.000",
             "2026-11-01T06:30:00Z", "2026-11-01T01:50:00.000-04:00", "2026-11-01T05:50:00Z"},
            {"fall-back night, 01:10 of the second pass", "America/New_York", "2026-11-01T01:10:00.000",
             "2026-11-01T06:10:30Z", "2026-11-01T01:10:00.000-04:00", "2026-11-01T05:10:00Z"},
            // They go forward from 02:00 EST to 03:00 EDT: a skipped reading is read as before the change.
            {"just before the clocks go forward, uploaded an hour later", "America/New_York", "2026-03-08T01:50:00.000",
             "2026-03-08T08:00:00Z", "2026-03-08T01:50:00.000-05:00", "2026-03-08T06:50:00Z"},
            {"in the hour the clocks skip", "America/New_York", "2026-03-08T02:30:00.000", "2026-03-08T08:00:00Z",
             "2026-03-08T02:30:00.000-05:00", "2026-03-08T07:30:00Z"},
            // A writer west of here: read as local time, hours early.
            {"Honolulu change read in Kolkata", "Asia/Kolkata", "2026-12-15T18:30:00.000", "2026-12-16T04:31:00Z",
             "2026-12-15T18:30:00.000+05:30", "2026-12-15T13:00:00Z"},
            // A writer east of here: local time would come after the upload.
            {"Kolkata change read in Honolulu", "Pacific/Honolulu", "2026-12-16T10:00:00.000", "2026-12-16T04:30:20Z",
             "2026-12-16T10:00:00.000+05:30", "2026-12-16T04:30:00Z"},
            {"Kathmandu change read in Honolulu", "Pacific/Honolulu", "2026-12-16T10:15:00.250", "2026-12-16T04:30:40Z",
             "2026-12-16T10:15:00.250+05:45", "2026-12-16T04:30:00.250Z"},
            {"Kathmandu change read in Honolulu, uploaded 14 minutes later", "Pacific/Honolulu",
             "2026-12-16T10:15:00.000", "2026-12-16T04:44:00Z", "2026-12-16T10:15:00.000+05:45",
             "2026-12-16T04:30:00Z"},
            {"uploaded ten minutes after the change", "UTC", "2026-12-16T10:00:00.000", "2026-12-16T04:40:00Z",
             "2026-12-16T10:00:00.000+05:30", "2026-12-16T04:30:00Z"},
            // One zone, the writer's clock ahead of the store's: at the write, not a quarter-hour early.
            {"London, clock 2 s ahead", "Europe/London", "2026-12-16T10:00:02.000", "2026-12-16T10:00:00.500Z",
             "2026-12-16T10:00:00.500+00:00", "2026-12-16T10:00:00.500Z"},
            {"Sydney, clock 30 s ahead", "Australia/Sydney", "2026-12-16T21:00:30.000", "2026-12-16T10:00:00Z",
             "2026-12-16T21:00:00.000+11:00", "2026-12-16T10:00:00Z"},
            {"New York, clock 90 s ahead", "America/New_York", "2026-12-16T05:01:30.000", "2026-12-16T10:00:00Z",
             "2026-12-16T05:00:00.000-05:00", "2026-12-16T10:00:00Z"},
            {"clock five minutes ahead", "UTC", "2026-12-16T10:05:00.000", "2026-12-16T10:00:00Z",
             "2026-12-16T10:00:00.000+00:00", "2026-12-16T10:00:00Z"},
            {"fall-back night, clock 90 s ahead in the first pass", "America/New_York", "2026-11-01T01:50:00.000",
             "2026-11-01T05:48:30Z", "2026-11-01T01:48:30.000-04:00", "2026-11-01T05:48:30Z"},
            {"fall-back night, clock a minute ahead at the end of the second pass", "America/New_York",
             "2026-11-01T02:00:30.000", "2026-11-01T06:59:30Z", "2026-11-01T01:59:30.000-05:00",
             "2026-11-01T06:59:30Z"},
            // Past that, a zone east of here.
            {"clock five minutes and a second ahead", "UTC", "2026-12-16T10:05:01.000", "2026-12-16T10:00:00Z",
             "2026-12-16T10:05:01.000+00:15", "2026-12-16T09:50:01Z"},
            {"Kathmandu change read in Kolkata, uploaded 9 minutes later", "Asia/Kolkata", "2026-12-16T10:15:00.000",
             "2026-12-16T04:39:00Z", "2026-12-16T10:15:00.000+05:45", "2026-12-16T04:30:00Z"},
            // Never after the write, even when the writer's clock runs ahead of the store's.
            {"writer's clock a minute ahead", "UTC", "2026-12-16T10:01:00.000", "2026-12-16T04:30:10Z",
             "2026-12-16T10:01:00.000+05:45", "2026-12-16T04:16:00Z"},
            {"ahead of every zone: the write itself", "UTC", "2026-12-16T20:00:00.000", "2026-12-16T04:00:00Z",
             "2026-12-16T04:00:00.000+00:00", "2026-12-16T04:00:00Z"},
            {"with an offset: kept", "Pacific/Honolulu", "2026-12-16T10:00:00.000+05:30", "2026-12-18T00:00:00Z",
             "2026-12-16T10:00:00.000+05:30", "2026-12-16T04:30:00Z"},
            {"in UTC: kept", "Asia/Kolkata", "2026-12-16T04:30:00.000Z", "2026-12-18T00:00:00Z",
             "2026-12-16T04:30:00.000Z", "2026-12-16T04:30:00Z"},
        };
        for (const auto &r : rows)
            QTest::newRow(r.name) << QByteArray(r.zone) << QString::fromLatin1(r.updated)
                                  << QString::fromLatin1(r.written) << QString::fromLatin1(r.expected)
                                  << QString::fromLatin1(r.instant);
    }
    // Fall-back traces: a 01:10 reading in New York has a first pass at 05:10Z (-04:00) and a
    // second at 06:10Z (-05:00). Both precede the 06:10:30Z write, yet the first pass is taken. A
    // 02:00:30 reading is 60 s past a 06:59:30Z write, so the write itself is shown under the
    // second pass's -05:00.
    void aZoneLessChangeIsPlacedByTheStoresWriteTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, updated);
        QFETCH(QString, written);
        QFETCH(QString, expected);
        QFETCH(QString, instant);
        // Sets the reading device's zone for this row until the test function returns.
        ScopedZone here(zone.constData());
        // Same-zone trace: in Tokyo 17:00 is 08:00Z, before the next day's 04:00Z write, so it
        // stays local time at +09:00. In New York, 02:30 on the night the clocks skip that hour is
        // given -05:00, which is 07:30Z.
        const MeetingNote read = NoteCloudDocument::read(
            QStringLiteral("n"), {{"transcript", "t"}, {"updated_date", updated}}, *DocTimestamp::parse(written));
        // Sydney trace: 21:00:30 at +11:00 is 10:00:30Z, 30 s after the 10:00Z write and within
        // five minutes. So the write itself is taken and shown as 21:00:00+11:00.
        QCOMPARE(read.updatedDate()->toIsoString(), expected);
        QCOMPARE(read.updatedDate()->toEpochUs(), DocTimestamp::parse(instant)->toEpochUs());
        // Writing the read note back gives the same string, so the chosen offset survives a round
        // trip.
        const QVariantMap back = NoteCloudDocument::write(read, {QStringLiteral("__source__")}, {}, {});
        QCOMPARE(back.value("updated_date").toString(), expected);
    }

    // A length no recording has reads as none for a synced note, and as the filling note's for a document
    // of content alone; whichever reader meets it.
    void impossibleDurationReadsAsNone_data()
    {
        // Durations arrive as QVariants of different numeric types, as a document may hold them.
        QTest::addColumn<QVariant>("duration");
        QTest::addColumn<std::optional<double>>("expected");
        const std::optional<double> none;
        // Infinities, NaN, negatives, both 64-bit integer extremes and 1e300 all count as
        // impossible.
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << none;
        QTest::newRow("minus infinity") << QVariant(-std::numeric_limits<double>::infinity()) << none;
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << none;
        QTest::newRow("negative") << QVariant(-1.0) << none;
        QTest::newRow("smallest 64-bit integer") << QVariant(std::numeric_limits<qint64>::min()) << none;
        QTest::newRow("largest 64-bit integer") << QVariant(std::numeric_limits<qint64>::max()) << none;
        QTest::newRow("1e300") << QVariant(1e300) << none;
        // Zero is accepted, and an integer 600 reads as the real 600.0.
        QTest::newRow("zero") << QVariant(0.0) << std::optional<double>(0.0);
        QTest::newRow("integer") << QVariant(qint64(600)) << std::optional<double>(600.0);
        QTest::newRow("real") << QVariant(42.6) << std::optional<double>(42.6);
    }
    void impossibleDurationReadsAsNone()
    {
        QFETCH(QVariant, duration);
        QFETCH(std::optional<double>, expected);
        const QVariantMap fields{{"transcript", "t"}, {"duration_seconds", duration}};
        LogCapture log;
        // With no write time given, read turns the impossible values into none.
        QCOMPARE(NoteCloudDocument::read(QStringLiteral("n"), fields, {}).durationSeconds(), expected);
        // A rejected duration is logged under the note's id; an accepted one is not.
        QCOMPARE(log.contains(QStringLiteral("[Sync] note n: duration ")), !expected);
        // readContent falls back to this filling note's 480 s.
        const MeetingNote fill({.transcript = QStringLiteral("sample"), .durationSeconds = 480.0});
        const MeetingNote content = NoteCloudDocument::readContent(fields, fill, QStringLiteral("[Demo] "));
        // In content-only reading, an impossible duration yields the filling note's 480 rather
        // than none.
        QCOMPARE(content.durationSeconds(), expected ? expected : std::optional<double>(480.0));
        QCOMPARE(content.transcript(), QStringLiteral("t"));
    }

    // A document of content alone: absent or null fields come from the filling note, a point's type and
    // text have defaults, other keys (even malformed ones) are ignored.
    void contentFillsAbsentFieldsAndIgnoresTheRest()
    {
        // The fully set synced note is the filling note.
        const MeetingNote fill = syncedNote();
        const MeetingNote n = NoteCloudDocument::readContent(
            {{"title", "Cloud title"},
             {"summary", QVariant()},
             {"points", QVariantList{QVariantMap{{"text", "no type"}}, QVariantMap{{"type", "action"}}}},
             {"id", "x"},
             {"starred", true},
             {"created_date", "not a date"},
             {"variants_by_lang", 3}},
            fill, QStringLiteral("[Demo] "));
        // The result holds only content fields. id, flags, dates, audio and the language maps stay
        // default instead of coming from the filling note.
        QCOMPARE(n,
                 MeetingNote({
                     .transcript = fill.transcript(),
                     .title = QStringLiteral("Cloud title"),
                     .summary = fill.summary(),
                     .points = {{QStringLiteral("discussion"), QStringLiteral("no type")},
                                {QStringLiteral("action"), QString()}},
                     .participants = fill.participants(),
                     .tags = fill.tags(),
                     .category = fill.category(),
                     .durationSeconds = fill.durationSeconds(),
                 }));
    }

    void wronglyTypedContentIsRefused_data()
    {
        QTest::addColumn<QVariantMap>("fields");
        // Each row has one field of the wrong type; readContent throws rather than take that field
        // from the filling note.
        QTest::newRow("number title") << QVariantMap{{"title", qint64(3)}};
        QTest::newRow("tag not text") << QVariantMap{{"tags", QVariantList{true}}};
        QTest::newRow("tags not a list") << QVariantMap{{"tags", "a"}};
        QTest::newRow("point not a map") << QVariantMap{{"points", QVariantList{"a"}}};
        QTest::newRow("point type a number") << QVariantMap{{"points", QVariantList{QVariantMap{{"type", 1.0}}}}};
        // A number given as text is not converted.
        QTest::newRow("duration as text") << QVariantMap{{"duration_seconds", "600"}};
    }
    void wronglyTypedContentIsRefused()
    {
        QFETCH(QVariantMap, fields);
        QVERIFY_THROWS_EXCEPTION(NoteFormatException,
                                 NoteCloudDocument::readContent(fields, syncedNote(), QStringLiteral("[Demo] ")));
    }

    // Measured as the store holds it after the merge: the cloud's other language versions stay, the
    // written ones replace theirs.
    void mergedOverKeepsTheCloudsOtherLanguages()
    {
        // The cloud copy holds de and fr transcripts and a de variant.
        const MeetingNote cloud = syncedNote().copyWith(
            {.transcriptsByLang = OrderedMap<QString>{{QStringLiteral("de"), QStringLiteral("hallo")},
                                                      {QStringLiteral("fr"), QStringLiteral("old")}},
             .variantsByLang = OrderedMap<NoteVariant>{{QStringLiteral("de"), variant("de")}}});
        // The written map carries only fr in each language map.
        const QVariantMap written
            = NoteCloudDocument::write(syncedNote(), {QStringLiteral("__source__"), QStringLiteral("fr")}, {}, {});
        const QVariantMap stored = NoteCloudDocument::mergedOver(written, cloud);
        // Language maps merge by key: the cloud's de entry stays, and the written fr replaces
        // "old".
        QCOMPARE(stored.value("transcripts_by_lang").toMap(), (QVariantMap{{"de", "hallo"}, {"fr", "bonjour"}}));
        QCOMPARE(stored.value("variants_by_lang").toMap().keys(), (QStringList{"de", "fr"}));
        // The written fr variant replaces the cloud's whole entry for that language.
        QCOMPARE(stored.value("variants_by_lang").toMap().value("fr"),
                 written.value("variants_by_lang").toMap().value("fr"));
        // Outside the two language maps, the stored map equals the written one.
        QVariantMap rest = stored;
        rest.remove("transcripts_by_lang");
        rest.remove("variants_by_lang");
        QVariantMap writtenRest = written;
        writtenRest.remove("transcripts_by_lang");
        writtenRest.remove("variants_by_lang");
        QCOMPARE(rest, writtenRest);
    }
};

QTEST_MAIN(NoteCloudDocumentTest)
#include "note_cloud_document_test.moc"
