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
        ScopedZone zone("Europe/Berlin");
        const MeetingNote note = syncedNote().copyWith({
            .localAudioPath = std::optional<QString>(QStringLiteral("/rec/a.m4a")),
            .processing = true,
            .processingStage = std::optional<QString>(QStringLiteral("Summarising")),
            .localOnly = true,
            .aiTier = std::optional<QString>(QStringLiteral("free")),
        });
        const QVariantMap doc = NoteCloudDocument::write(
            note.copyWith({.variantsByLang = OrderedMap<NoteVariant>{{QStringLiteral("fr"), variant("fr")},
                                                                     {QStringLiteral("de"), variant("de")}}}),
            {QStringLiteral("__source__"), QStringLiteral("fr")}, QStringLiteral("linux_1"), QStringLiteral("1.2.0"));
        QStringList keys = doc.keys();
        QStringList expected{"id",           "transcript", "title",       "summary",          "points",
                             "participants", "tags",       "category",    "duration_seconds", "recorded_at",
                             "starred",      "pinned",     "audio_url",   "created_date",     "updated_date",
                             "synced_at",    "device_id",  "app_version", "variants_by_lang", "transcripts_by_lang"};
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        QVERIFY(DocumentValueCodec::isServerTimestamp(doc.value("synced_at")));
        QCOMPARE(doc.value("device_id").toString(), QStringLiteral("linux_1"));
        QCOMPARE(doc.value("app_version").toString(), QStringLiteral("1.2.0"));
        QCOMPARE(doc.value("variants_by_lang").toMap().keys(), QStringList{"fr"});
        QCOMPARE(doc.value("variants_by_lang").toMap().value("fr").toMap().keys(),
                 (QStringList{"category", "participants", "points", "structured_translated", "summary", "tags", "title",
                              "transcript"}));
        QCOMPARE(doc.value("points").toList().value(0).toMap(),
                 (QVariantMap{{"type", "decision"}, {"text", "Freeze hiring"}}));
        QCOMPARE(doc.value("created_date").toString(), QStringLiteral("2026-03-01T09:30:00.000+01:00"));

        QCOMPARE(NoteCloudDocument::read(QStringLiteral("n1"), doc, {}), syncedNote());
        // Another device's own keys are not taken over either.
        QVariantMap foreign = doc;
        foreign.insert(kDeviceOnly);
        QCOMPARE(NoteCloudDocument::read(QStringLiteral("n1"), foreign, {}), syncedNote());
        // Nothing but a transcript is needed; the id is the document's.
        QCOMPARE(NoteCloudDocument::read(QStringLiteral("x"), {{"transcript", "t"}, {"id", "other"}}, {}),
                 MeetingNote({.id = QStringLiteral("x"), .transcript = QStringLiteral("t")}));
        QVERIFY_THROWS_EXCEPTION(NoteFormatException,
                                 NoteCloudDocument::read(QStringLiteral("x"), {{"title", "t"}}, {}));
    }

    // Dates go up with the writer's offset, so another zone reads the same instant; without an offset
    // they read as local time. The last change keeps its offset, as the note file holds it.
    void datesCarryTheirZoneOffset()
    {
        ScopedZone zone("Asia/Tokyo");
        const MeetingNote n = MeetingNote({.id = QStringLiteral("z"),
                                           .transcript = QStringLiteral("hello"),
                                           .createdDate = DateTime::utc(2026, 3, 1, 9),
                                           .updatedDate = DateTime::local(2026, 3, 1, 18)});
        const QVariantMap doc = NoteCloudDocument::write(n, {QStringLiteral("__source__")}, {}, {});
        QCOMPARE(doc.value("updated_date").toString(), QStringLiteral("2026-03-01T18:00:00.000+09:00"));
        QCOMPARE(doc.value("created_date").toString(), QStringLiteral("2026-03-01T09:00:00.000Z"));
        const qint64 instant = n.updatedDate()->toEpochUs();

        zone.set("America/New_York");
        const MeetingNote read = NoteCloudDocument::read(
            QStringLiteral("z"),
            {{"transcript", "t"},
             {"updated_date", doc.value("updated_date")},
             {"recorded_at", "2026-03-01T04:00:00.000"},
             {"created_date", QVariant::fromValue(DocTimestamp::fromEpochUs(n.createdDate()->toEpochUs()))}},
            {});
        QCOMPARE(read.updatedDate()->toIsoString(), QStringLiteral("2026-03-01T18:00:00.000+09:00"));
        QCOMPARE(read.updatedDate()->toEpochUs(), instant);
        QVERIFY(!read.recordedAt()->isUtc());
        QCOMPARE(read.recordedAt()->hour(), 4);
        QCOMPARE(read.recordedAt()->toEpochUs(), instant);
        QCOMPARE(read.createdDate()->toEpochUs(), n.createdDate()->toEpochUs());
    }

    // A last change written without a zone (as earlier builds and other writers of the document do) is
    // the writer's wall clock, in a zone this device does not know. It is placed by the store's write
    // time, whatever this device's zone, and goes back up under that offset, not this device's.
    void aZoneLessChangeIsPlacedByTheStoresWriteTime_data()
    {
        QTest::addColumn<QByteArray>("zone"); // this device's
        QTest::addColumn<QString>("updated"); // as the document holds it
        QTest::addColumn<QString>("written"); // the store's write time
        QTest::addColumn<QString>("expected"); // the note's updatedDate
        QTest::addColumn<QString>("instant");
        QTest::newRow("Kolkata change read in Honolulu") << QByteArray("Pacific/Honolulu") << "2026-12-16T10:00:00.000"
                                                         << "2026-12-16T04:30:20Z"
                                                         << "2026-12-16T10:00:00.000+05:30"
                                                         << "2026-12-16T04:30:00Z";
        QTest::newRow("Honolulu change read in Kolkata") << QByteArray("Asia/Kolkata") << "2026-12-15T18:30:00.000"
                                                         << "2026-12-16T04:31:00Z"
                                                         << "2026-12-15T18:30:00.000-10:00"
                                                         << "2026-12-16T04:30:00Z";
        QTest::newRow("Kathmandu change read in Honolulu")
            << QByteArray("Pacific/Honolulu") << "2026-12-16T10:15:00.250"
            << "2026-12-16T04:30:40Z"
            << "2026-12-16T10:15:00.250+05:45"
            << "2026-12-16T04:30:00.250Z";
        QTest::newRow("uploaded ten minutes after the change") << QByteArray("UTC") << "2026-12-16T10:00:00.000"
                                                               << "2026-12-16T04:40:00Z"
                                                               << "2026-12-16T10:00:00.000+05:30"
                                                               << "2026-12-16T04:30:00Z";
        QTest::newRow("writer's clock a minute ahead") << QByteArray("UTC") << "2026-12-16T10:01:00.000"
                                                       << "2026-12-16T04:30:10Z"
                                                       << "2026-12-16T10:01:00.000+05:30"
                                                       << "2026-12-16T04:31:00Z";
        // Uploaded days after the change: the latest instant the reading can be, still before the write.
        QTest::newRow("uploaded two days later") << QByteArray("Asia/Kolkata") << "2026-12-16T10:00:00.000"
                                                 << "2026-12-18T04:30:00Z"
                                                 << "2026-12-16T10:00:00.000-12:00"
                                                 << "2026-12-16T22:00:00Z";
        // New York's clocks go back from 02:00 EDT to 01:00 EST: the same readings, an hour apart.
        QTest::newRow("fall-back night, first 01:50") << QByteArray("America/New_York") << "2026-11-01T01:50:00.000"
                                                      << "2026-11-01T05:50:30Z"
                                                      << "2026-11-01T01:50:00.000-04:00"
                                                      << "2026-11-01T05:50:00Z";
        QTest::newRow("fall-back night, second 01:10") << QByteArray("America/New_York") << "2026-11-01T01:10:00.000"
                                                       << "2026-11-01T06:10:30Z"
                                                       << "2026-11-01T01:10:00.000-05:00"
                                                       << "2026-11-01T06:10:00Z";
        QTest::newRow("with an offset: kept") << QByteArray("Pacific/Honolulu") << "2026-12-16T10:00:00.000+05:30"
                                              << "2026-12-18T00:00:00Z"
                                              << "2026-12-16T10:00:00.000+05:30"
                                              << "2026-12-16T04:30:00Z";
        QTest::newRow("in UTC: kept") << QByteArray("Asia/Kolkata") << "2026-12-16T04:30:00.000Z"
                                      << "2026-12-18T00:00:00Z"
                                      << "2026-12-16T04:30:00.000Z"
                                      << "2026-12-16T04:30:00Z";
    }
    void aZoneLessChangeIsPlacedByTheStoresWriteTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, updated);
        QFETCH(QString, written);
        QFETCH(QString, expected);
        QFETCH(QString, instant);
        ScopedZone here(zone.constData());
        const MeetingNote read = NoteCloudDocument::read(
            QStringLiteral("n"), {{"transcript", "t"}, {"updated_date", updated}}, *DocTimestamp::parse(written));
        QCOMPARE(read.updatedDate()->toIsoString(), expected);
        QCOMPARE(read.updatedDate()->toEpochUs(), DocTimestamp::parse(instant)->toEpochUs());
        const QVariantMap back = NoteCloudDocument::write(read, {QStringLiteral("__source__")}, {}, {});
        QCOMPARE(back.value("updated_date").toString(), expected);
    }

    // A length no recording has reads as none for a synced note, and as the filling note's for a document
    // of content alone; whichever reader meets it.
    void impossibleDurationReadsAsNone_data()
    {
        QTest::addColumn<QVariant>("duration");
        QTest::addColumn<std::optional<double>>("expected");
        const std::optional<double> none;
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << none;
        QTest::newRow("minus infinity") << QVariant(-std::numeric_limits<double>::infinity()) << none;
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << none;
        QTest::newRow("negative") << QVariant(-1.0) << none;
        QTest::newRow("smallest 64-bit integer") << QVariant(std::numeric_limits<qint64>::min()) << none;
        QTest::newRow("largest 64-bit integer") << QVariant(std::numeric_limits<qint64>::max()) << none;
        QTest::newRow("1e300") << QVariant(1e300) << none;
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
        QCOMPARE(NoteCloudDocument::read(QStringLiteral("n"), fields, {}).durationSeconds(), expected);
        QCOMPARE(log.contains(QStringLiteral("[Sync] note n: duration ")), !expected);
        const MeetingNote fill({.transcript = QStringLiteral("sample"), .durationSeconds = 480.0});
        const MeetingNote content = NoteCloudDocument::readContent(fields, fill, QStringLiteral("[Demo] "));
        QCOMPARE(content.durationSeconds(), expected ? expected : std::optional<double>(480.0));
        QCOMPARE(content.transcript(), QStringLiteral("t"));
    }

    // A document of content alone: absent or null fields come from the filling note, a point's type and
    // text have defaults, other keys (even malformed ones) are ignored.
    void contentFillsAbsentFieldsAndIgnoresTheRest()
    {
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
        QTest::newRow("number title") << QVariantMap{{"title", qint64(3)}};
        QTest::newRow("tag not text") << QVariantMap{{"tags", QVariantList{true}}};
        QTest::newRow("tags not a list") << QVariantMap{{"tags", "a"}};
        QTest::newRow("point not a map") << QVariantMap{{"points", QVariantList{"a"}}};
        QTest::newRow("point type a number") << QVariantMap{{"points", QVariantList{QVariantMap{{"type", 1.0}}}}};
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
        const MeetingNote cloud = syncedNote().copyWith(
            {.transcriptsByLang = OrderedMap<QString>{{QStringLiteral("de"), QStringLiteral("hallo")},
                                                      {QStringLiteral("fr"), QStringLiteral("old")}},
             .variantsByLang = OrderedMap<NoteVariant>{{QStringLiteral("de"), variant("de")}}});
        const QVariantMap written
            = NoteCloudDocument::write(syncedNote(), {QStringLiteral("__source__"), QStringLiteral("fr")}, {}, {});
        const QVariantMap stored = NoteCloudDocument::mergedOver(written, cloud);
        QCOMPARE(stored.value("transcripts_by_lang").toMap(), (QVariantMap{{"de", "hallo"}, {"fr", "bonjour"}}));
        QCOMPARE(stored.value("variants_by_lang").toMap().keys(), (QStringList{"de", "fr"}));
        QCOMPARE(stored.value("variants_by_lang").toMap().value("fr"),
                 written.value("variants_by_lang").toMap().value("fr"));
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
