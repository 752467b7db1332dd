/*
 * Checks MeetingNote and its JSON form: reading with fromJson, writing with toJson and through
 * NoteFileStore, and the DateTime type its dates use. A read with the wrong shape throws
 * NoteFormatException. Several tests read, write and read again to show that the round trip keeps
 * the value. Table-driven slots list inputs with either the expected written fragment or a
 * refusal. The date test sets a zone with ScopedZone and pins the current time through Clock
 * overrides, which are reset before its later checks. Other slots cover deep equality and hashing,
 * copyWith, the owner field, and long text held as UTF-8.
 */
#include "core/utils/clock.h"
#include "data/models/meeting_note.h"
#include "data/models/note_json.h"
#include "data/repositories/note_file_store.h"
#include "scoped_zone.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// A note file as the program writes it: a note with every field set (microsecond dates, escapes,
// non-BMP text, maps in non-sorted order) and an older note (transcripts_by_lang only, a category the
// app does not know, a UTC date, in the trash).
QByteArray fixture(const char *name)
{
    // The path is built from the source directory at compile time; qFatal stops the whole run when
    // a fixture is missing, rather than failing one slot.
    QFile f(QStringLiteral(NORVEL_SOURCE_DIR "/tests/data/fixtures/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}

// Turns JSON text into the JsonValue that fromJson takes.
JsonValue obj(const QByteArray &json)
{
    return JsonValue::parse(json);
}

} // namespace

class MeetingNoteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileRoundTripsByteForByte()
    {
        const QByteArray file = fixture("notes_full.json");
        // The fixture holds exactly two notes; decode must split it into both.
        const QList<MeetingNote> notes = NoteFileStore::decode(file);
        QCOMPARE(notes.size(), 2);
        // Encoding the decoded notes must give back the file's exact bytes, so field order, number
        // forms and escapes all survive a read.
        QCOMPARE(NoteFileStore::encode(notes), file);
        // The save path writes in slices through the twin; it must give the same bytes.
        QTemporaryDir dir;
        // The store writes into a temporary directory that is removed when dir goes out of scope
        // at the end of the slot.
        const NoteFileStore store(dir.path());
        store.write(notes);
        QFile written(store.filePath());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), file);
        // The first note keeps its microseconds and its local date, and the second keeps its UTC
        // date.
        QCOMPARE(notes[0].recordedAt()->microsecond(), 123456);
        QVERIFY(!notes[0].recordedAt()->isUtc());
        QVERIFY(notes[1].recordedAt()->isUtc());
        QCOMPARE(notes[0].variantsByLang().keys(), (QList<QString>{"ja"}));
        // The keys come back in file order ("ja" before "en"), not sorted, which lets the
        // byte-for-byte write hold.
        QCOMPARE(notes[0].transcriptsByLang().keys(), (QList<QString>{"ja", "en"}));
    }

    void minimalObjectTakesDefaults()
    {
        // Only the transcript is required. Every other field takes its default: no id, category
        // "other", detail level 2 and no dates.
        const MeetingNote n = MeetingNote::fromJson(obj("{\"transcript\":\"t\"}"));
        QCOMPARE(n, MeetingNote({.transcript = "t"}));
        QVERIFY(!n.id());
        QCOMPARE(n.category(), QStringLiteral("other"));
        QCOMPARE(n.generatedDetailLevel(), 2);
        QVERIFY(!n.createdDate() && !n.updatedDate() && !n.deletedAt() && !n.recordedAt());
        // A missing title is still written, as an explicit null.
        QVERIFY(n.toJson().contains("\"title\":null"));
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        // False means fromJson must throw. Each of these rows gives a field the wrong type, leaves
        // out a required part, or holds a date that cannot be read.
        QTest::newRow("no transcript") << QByteArray("{\"title\":\"x\"}") << false;
        QTest::newRow("null transcript") << QByteArray("{\"transcript\":null}") << false;
        QTest::newRow("variant without transcript")
            << QByteArray("{\"transcript\":\"t\",\"variants_by_lang\":{\"en\":{\"title\":\"x\"}}}") << false;
        QTest::newRow("level as string") << QByteArray("{\"transcript\":\"t\",\"generated_detail_level\":\"1\"}")
                                         << false;
        QTest::newRow("starred as string") << QByteArray("{\"transcript\":\"t\",\"starred\":\"true\"}") << false;
        QTest::newRow("point without text")
            << QByteArray("{\"transcript\":\"t\",\"points\":[{\"type\":\"action\"}]}") << false;
        QTest::newRow("number among tags") << QByteArray("{\"transcript\":\"t\",\"tags\":[\"a\",1]}") << false;
        QTest::newRow("null in transcripts_by_lang")
            << QByteArray("{\"transcript\":\"t\",\"transcripts_by_lang\":{\"en\":null}}") << false;
        QTest::newRow("date that is no date")
            << QByteArray("{\"transcript\":\"t\",\"recorded_at\":\"yesterday\"}") << false;
        // The text has the shape of a date, but February has no 30th, so the note is refused.
        QTest::newRow("date out of range")
            << QByteArray("{\"transcript\":\"t\",\"recorded_at\":\"2025-02-30\"}") << false;
        QTest::newRow("transcript as number") << QByteArray("{\"transcript\":5}") << false;
        QTest::newRow("title as number") << QByteArray("{\"transcript\":\"t\",\"title\":5}") << false;
        QTest::newRow("category as bool") << QByteArray("{\"transcript\":\"t\",\"category\":true}") << false;
        QTest::newRow("flag as number") << QByteArray("{\"transcript\":\"t\",\"local_only\":1}") << false;
        QTest::newRow("duration as string")
            << QByteArray("{\"transcript\":\"t\",\"duration_seconds\":\"65\"}") << false;
        QTest::newRow("tags not an array") << QByteArray("{\"transcript\":\"t\",\"tags\":\"a\"}") << false;
        QTest::newRow("null among participants")
            << QByteArray("{\"transcript\":\"t\",\"participants\":[null]}") << false;
        QTest::newRow("point that is no object") << QByteArray("{\"transcript\":\"t\",\"points\":[\"x\"]}") << false;
        QTest::newRow("point without type")
            << QByteArray("{\"transcript\":\"t\",\"points\":[{\"text\":\"x\"}]}") << false;
        QTest::newRow("transcripts_by_lang as array")
            << QByteArray("{\"transcript\":\"t\",\"transcripts_by_lang\":[]}") << false;
        QTest::newRow("version that is no object")
            << QByteArray("{\"transcript\":\"t\",\"variants_by_lang\":{\"en\":\"x\"}}") << false;
        QTest::newRow("bad flag inside a version") << QByteArray(
            "{\"transcript\":\"t\",\"variants_by_lang\":{\"en\":{\"transcript\":\"x\",\"structured_translated\":\"no\"}}}")
                                                   << false;
        QTest::newRow("date as number") << QByteArray("{\"transcript\":\"t\",\"created_date\":20250309}") << false;
        QTest::newRow("date with trailing text")
            << QByteArray("{\"transcript\":\"t\",\"updated_date\":\"2025-03-09T14:05:09Zx\"}") << false;
        QTest::newRow("date with a bad zone")
            << QByteArray("{\"transcript\":\"t\",\"deleted_at\":\"2025-03-09T14:05+1\"}") << false;
        QTest::newRow("date with mixed hyphens")
            << QByteArray("{\"transcript\":\"t\",\"recorded_at\":\"2025-0309\"}") << false;
        QTest::newRow("time without hour digits")
            << QByteArray("{\"transcript\":\"t\",\"recorded_at\":\"2025-03-09T\"}") << false;
        QTest::newRow("fraction without digits")
            << QByteArray("{\"transcript\":\"t\",\"recorded_at\":\"2025-03-09T14:05:09.\"}") << false;
        // A null for the whole map or for a flag reads as unset, while a null inside the map, as
        // in the earlier row, is refused.
        QTest::newRow("null transcripts_by_lang")
            << QByteArray("{\"transcript\":\"t\",\"transcripts_by_lang\":null}") << true;
        QTest::newRow("null starred") << QByteArray("{\"transcript\":\"t\",\"starred\":null}") << true;
        QTest::newRow("unknown keys") << QByteArray("{\"transcript\":\"t\",\"extra\":[1,2]}") << true;
    }
    void readingRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        // Only NoteFormatException counts as a refusal; any other exception escapes and fails the
        // slot.
        bool threw = false;
        try {
            MeetingNote::fromJson(obj(json));
        } catch (const NoteFormatException &) {
            threw = true;
        }
        QCOMPARE(!threw, ok);
    }

    void numbersFollowTheirFields()
    {
        // The integer 65 is held as a double duration, and the level 1.9 is cut to 1, not rounded
        // to 2.
        const MeetingNote n = MeetingNote::fromJson(
            obj("{\"transcript\":\"t\",\"duration_seconds\":65,\"generated_detail_level\":1.9}"));
        QCOMPARE(*n.durationSeconds(), 65.0);
        QCOMPARE(n.generatedDetailLevel(), 1);
        // The duration is written with ".0" because it is a double; the level is written as a
        // plain integer.
        QVERIFY(n.toJson().contains("\"duration_seconds\":65.0,"));
        QVERIFY(n.toJson().contains("\"generated_detail_level\":1,"));
    }

    // Numbers and dates at the edges of what can be written: the read value, as written back (empty when
    // the note is refused), reads again equal.
    void valuesAtTheirLimits_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written");
        // 1e-400 underflows to zero and is written as 0.0.
        QTest::newRow("duration below the smallest double")
            << QByteArray("{\"transcript\":\"t\",\"duration_seconds\":1e-400}")
            << QByteArray("\"duration_seconds\":0.0,");
        // A duration that overflows is dropped and written as null, and the note is still
        // accepted.
        QTest::newRow("duration beyond the largest double")
            << QByteArray("{\"transcript\":\"t\",\"duration_seconds\":1e400}")
            << QByteArray("\"duration_seconds\":null,");
        QTest::newRow("negative duration beyond the largest double")
            << QByteArray("{\"transcript\":\"t\",\"duration_seconds\":-1e400}")
            << QByteArray("\"duration_seconds\":null,");
        // A negative duration is also dropped to null.
        QTest::newRow("negative duration")
            << QByteArray("{\"transcript\":\"t\",\"duration_seconds\":-5}") << QByteArray("\"duration_seconds\":null,");
        QTest::newRow("duration beyond a 64-bit count of seconds")
            << QByteArray("{\"transcript\":\"t\",\"duration_seconds\":-9223372036854775808}")
            << QByteArray("\"duration_seconds\":null,");
        // 400 zeros after the point then 1 is 1e-401; times 1e20 that is 1e-381, still below the
        // smallest subnormal, so it reads as zero.
        QTest::newRow("long fraction with a positive exponent, below the smallest double")
            << QByteArray("{\"transcript\":\"t\",\"duration_seconds\":0.") + QByteArray(400, '0') + QByteArray("1e20}")
            << QByteArray("\"duration_seconds\":0.0,");
        // 1 followed by 400 zeros is 1e400; times 1e-10 that is 1e390, which overflows, so the
        // duration becomes null.
        QTest::newRow("long integer with a negative exponent above the largest double")
            << QByteArray("{\"transcript\":\"t\",\"duration_seconds\":1") + QByteArray(400, '0') + QByteArray("e-10}")
            << QByteArray("\"duration_seconds\":null,");
        // The underflow keeps its sign, so the value is written as negative zero.
        QTest::newRow("progress below the smallest negative double")
            << QByteArray("{\"transcript\":\"t\",\"processingProgress\":-1e-330}")
            << QByteArray("\"processingProgress\":-0.0,");
        // 5e-324 is the smallest subnormal double; it is kept and written in that short form.
        QTest::newRow("subnormal duration") << QByteArray("{\"transcript\":\"t\",\"duration_seconds\":5e-324}")
                                            << QByteArray("\"duration_seconds\":5e-324,");
        // An empty written value means refusal: a level that overflows rejects the note rather
        // than being dropped.
        QTest::newRow("level beyond the largest double")
            << QByteArray("{\"transcript\":\"t\",\"generated_detail_level\":1e400}") << QByteArray();
        // A huge negative level is clamped and written as -1000000000.
        QTest::newRow("huge level") << QByteArray("{\"transcript\":\"t\",\"generated_detail_level\":-1e300}")
                                    << QByteArray("\"generated_detail_level\":-1000000000,");
        // 23:00 at offset -01 is 00:00 UTC on the next day, which falls in year 10000, so the note
        // is refused.
        QTest::newRow("offset carries the date past year 9999")
            << QByteArray("{\"transcript\":\"t\",\"recorded_at\":\"9999-12-31T23:00-01\"}") << QByteArray();
        // The escaped byte order mark is written back as raw UTF-8 bytes, not as an escape.
        QTest::newRow("byte order mark starting a text")
            << QByteArray("{\"transcript\":\"\\ufeffx\"}") << QByteArray("\"transcript\":\"\xEF\xBB\xBFx\",");
        // The NUL stays an escape while the raw byte order mark after it is kept as bytes.
        QTest::newRow("byte order mark behind an escape") << QByteArray("{\"transcript\":\"\\u0000\xEF\xBB\xBF\"}")
                                                          << QByteArray("\"transcript\":\"\\u0000\xEF\xBB\xBF\",");
        // Taking one hour off for the +01 offset keeps 22:00 UTC inside year 9999.
        QTest::newRow("offset keeps the date inside year 9999")
            << QByteArray("{\"transcript\":\"t\",\"recorded_at\":\"9999-12-31T23:00+01\"}")
            << QByteArray("\"recorded_at\":\"9999-12-31T22:00:00.000Z\",");
    }
    void valuesAtTheirLimits()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        // An optional is used because a refused note never gets a value.
        std::optional<MeetingNote> n;
        try {
            n = MeetingNote::fromJson(obj(json));
        } catch (const NoteFormatException &e) {
            // A refusal passes only for rows that expect one; the exception text is shown when it
            // does not.
            QVERIFY2(written.isEmpty(), e.what());
            return;
        }
        QVERIFY2(!written.isEmpty(), "expected the note to be refused");
        const QByteArray out = n->toJson();
        QVERIFY2(out.contains(written), out.constData());
        // The written form must read back equal to the first read, so writing loses nothing.
        QCOMPARE(MeetingNote::fromJson(obj(out)), *n);
    }

    void datesReadInTheirForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written"); // empty: no date
        QTest::newRow("utc") << "2025-03-09T14:05:09Z"
                             << "2025-03-09T14:05:09.000Z";
        QTest::newRow("space, minutes") << "2025-03-09 14:05"
                                        << "2025-03-09T14:05:00.000";
        // A compact date without a time reads as local midnight.
        QTest::newRow("compact") << "20250309"
                                 << "2025-03-09T00:00:00.000";
        // A comma works as the decimal mark: ",5" gives half a second.
        QTest::newRow("compact time") << "20250309T140509,5"
                                      << "2025-03-09T14:05:09.500";
        // The offset is taken off and the result is UTC: 14:05:09 minus 1:30 is 12:35:09Z.
        QTest::newRow("offset") << "2025-03-09T14:05:09+01:30"
                                << "2025-03-09T12:35:09.000Z";
        // 01:00 at -0200 is 03:00 UTC.
        QTest::newRow("offset hhmm") << "2025-03-09T01:00-0200"
                                     << "2025-03-09T03:00:00.000Z";
        // Fractions are written with three digits when the sub-millisecond part is zero, as in the
        // ".500" row, and with six otherwise.
        QTest::newRow("micro") << "2025-03-09T14:05:09.000001"
                               << "2025-03-09T14:05:09.000001";
        // Digits past the sixth are cut off, not rounded.
        QTest::newRow("beyond micro") << "2025-03-09T14:05:09.1234567"
                                      << "2025-03-09T14:05:09.123456";
        QTest::newRow("hour only") << "2025-03-09T14"
                                   << "2025-03-09T14:00:00.000";
        // 00:00 at +01 falls in the year before 0000, so no date is read.
        QTest::newRow("offset before year 0000") << "0000-01-01T00:00+01"
                                                 << "";
        QTest::newRow("offset past year 9999") << "9999-12-31T23:00-01"
                                               << "";
        // At -01 the moment moves forward to 01:00Z and stays in year 0000.
        QTest::newRow("offset at year 0000") << "0000-01-01T00:00-01"
                                             << "0000-01-01T01:00:00.000Z";
        // Offsets of 24 hours or more, or with 60 minutes or more, are not read.
        QTest::newRow("offset of 99 hours") << "2025-03-09T00:00+99"
                                            << "";
        QTest::newRow("offset of 24 hours") << "2025-03-09T00:00-24:00"
                                            << "";
        QTest::newRow("offset of 60 minutes") << "2025-03-09T00:00+0060"
                                              << "";
        // 00:00 at +23:59 is 00:01 UTC on the previous day.
        QTest::newRow("largest offset") << "2025-03-09T00:00+23:59"
                                        << "2025-03-08T00:01:00.000Z";
        // Seven nines are cut to six; rounding them up would carry the date into year 10000.
        QTest::newRow("last microsecond of 9999") << "9999-12-31T23:59:59.9999999Z"
                                                  << "9999-12-31T23:59:59.999999Z";
    }
    void datesReadInTheirForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const auto d = DateTime::parse(text);
        if (written.isEmpty()) {
            // If parsing wrongly succeeds, the date it read is shown.
            QVERIFY2(!d, qPrintable(d ? d->toIsoString() : QString()));
            return;
        }
        QVERIFY(d);
        QCOMPARE(d->toIsoString(), written);
        // The written form must parse back to the same value.
        QCOMPARE(DateTime::parse(written), d);
    }

    // The last change is stamped with the offset of its zone at that moment and keeps it in the file: in
    // the hour New York's clocks go back, the later of two edits is the later one. Older zone-less
    // stamps still read as local time, and other dates still read an offset as UTC.
    void updatedDateKeepsItsOffset()
    {
        ScopedZone zone("America/New_York");
        const qint64 fallBackUs = 1'793'512'800'000'000; // 2026-11-01T06:00Z: 02:00 EDT becomes 01:00 EST
        // The clock is pinned ten minutes (600,000,000 µs) before the fall-back instant, and
        // nowWithOffset reads the zone's offset at that moment.
        Clock::setOverride([&] { return fallBackUs - 600'000'000; });
        const DateTime earlier = DateTime::nowWithOffset();
        Clock::setOverride([&] { return fallBackUs + 600'000'000; });
        const DateTime later = DateTime::nowWithOffset();
        // Resetting here lets nothing after this line see the pinned time.
        Clock::reset();
        // Both stamps read 01:xx on the local clock, but with their offsets the earlier one is
        // 05:50Z and the later one 06:10Z.
        QCOMPARE(earlier.toIsoString(), QStringLiteral("2026-11-01T01:50:00.000-04:00"));
        QCOMPARE(later.toIsoString(), QStringLiteral("2026-11-01T01:10:00.000-05:00"));
        // The comparison uses the offsets, so the edit that reads 01:10 still sorts after the one
        // that reads 01:50.
        QVERIFY(earlier < later);
        QCOMPARE(later.hour(), 1);

        const MeetingNote n({.transcript = "t", .updatedDate = later});
        QVERIFY(n.toJson().contains("\"updated_date\":\"2026-11-01T01:10:00.000-05:00\""));
        // A stamp with six fraction digits reads equal to the written three-digit form.
        const MeetingNote back
            = MeetingNote::fromJson(obj(R"({"transcript":"t","updated_date":"2026-11-01T01:10:00.000000-05:00"})"));
        QCOMPARE(back, n);
        QVERIFY(earlier < *back.updatedDate());

        // An updated_date with no offset reads as local time, while recorded_at with an offset is
        // turned into UTC.
        const MeetingNote old = MeetingNote::fromJson(obj(
            R"({"transcript":"t","updated_date":"2026-11-01T12:00:00.000","recorded_at":"2026-11-01T12:00:00-05:00"})"));
        QVERIFY(!old.updatedDate()->hasOffset() && !old.updatedDate()->isUtc());
        // 12:00 local under EST (-05:00) is 17:00Z, which is the fall-back instant (06:00Z) plus
        // 11 hours.
        QCOMPARE(old.updatedDate()->toEpochUs(), fallBackUs + 11 * 3'600'000'000LL);
        QVERIFY(old.recordedAt()->isUtc());
    }

    void writerKeepsDatesBeyondTheYearsWhole()
    {
        // Readings the system makes itself can leave the written years; the nearest written one stands in.
        QCOMPARE(DateTime::utc(10000, 1, 1, 5).toIsoString(), QStringLiteral("9999-12-31T23:59:59.999999Z"));
        // A negative year gives the earliest moment that can be written.
        QCOMPARE(DateTime::utc(-1, 6, 1).toIsoString(), QStringLiteral("0000-01-01T00:00:00.000Z"));
        // A local date clamped the same way keeps its local form, with no Z.
        QCOMPARE(DateTime::local(0, 1, 1).toIsoString(), QStringLiteral("0000-01-01T00:00:00.000"));
    }

    void equalityIsDeep()
    {
        const MeetingNote a({.transcript = "t", .tags = {"a", "b"}, .transcriptsByLang = {{"en", "x"}, {"ja", "y"}}});
        const MeetingNote sameMapsOtherOrder(
            {.transcript = "t", .tags = {"a", "b"}, .transcriptsByLang = {{"ja", "y"}, {"en", "x"}}});
        const MeetingNote tagsSwapped(
            {.transcript = "t", .tags = {"b", "a"}, .transcriptsByLang = {{"en", "x"}, {"ja", "y"}}});
        // Map order does not affect equality or the hash, while the order of a list such as tags
        // does.
        QCOMPARE(a, sameMapsOtherOrder);
        QCOMPARE(qHash(a), qHash(sameMapsOtherOrder));
        QVERIFY(a != tagsSwapped);
        // The text form begins with the id, printed as null when there is none.
        QVERIFY(a.toString().startsWith("MeetingNote(id: null, transcript: t, "));
        QVERIFY(NoteVariant{.transcript = "v"}.toString().startsWith("NoteVariant(transcript: v"));
        QVERIFY((MeetingPoint{"action", "x"}.toString().startsWith("MeetingPoint(type: action")));
    }

    // The account a note belongs to is written only when there is one, last, so a note without one is
    // stored as earlier builds store it; it is no content another device sees.
    void ownerIsWrittenOnlyWhenSet()
    {
        const MeetingNote owned({.transcript = "t", .ownerUid = QStringLiteral("uidA")});
        // The owner goes last in the written object.
        QVERIFY(owned.toJson().endsWith(",\"owner_uid\":\"uidA\"}"));
        QCOMPARE(MeetingNote::fromJson(obj(owned.toJson())), owned);
        QVERIFY(!MeetingNote({.transcript = "t"}).toJson().contains("owner_uid"));
        QVERIFY(owned != MeetingNote({.transcript = "t"}));
        // Owner counts for equality but not for synced content, so a note still matches its
        // unowned copy for syncing.
        QVERIFY(owned.sameSyncedContent(MeetingNote({.transcript = "t"})));
        // An empty string sets the owner to empty rather than unsetting it, so the optional holds
        // a value.
        QCOMPARE(owned.copyWith({.ownerUid = QString()}).ownerUid(), std::optional<QString>(QString()));
    }

    void longTranscriptsReadAsWritten_data()
    {
        // A long text is held as the UTF-8 it was read from; each form must read, compare, search and
        // write back exactly as a short one does.
        QTest::addColumn<QByteArray>("raw"); // between the quotes in the file
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("word"); // a search form the text holds
        // A 300-character pad makes every row a long text.
        const QByteArray pad(300, 'a');
        const QString padText(300, u'a');
        // Each escape is decoded: backslash, quote, newline, tab, U+0001 and an escaped slash.
        QTest::newRow("escapes") << pad + R"(\\\"\n\t\u0001\/end)" << padText + "\\\"\n\t" + QChar(1) + "/end"
                                 << QByteArray("\"\n\t");
        // Searching ignores case, so "budget" finds "Budget".
        QTest::newRow("upper case") << "Budget " + pad << "Budget " + padText << QByteArray("budget");
        QTest::newRow("non-BMP as UTF-8")
            << pad + "\xF0\x9F\x98\x80 x" << padText + QString::fromUtf8("\xF0\x9F\x98\x80 x")
            << QByteArray("\xF0\x9F\x98\x80");
        QTest::newRow("escaped surrogate pair")
            << pad + "\\ud83d\\ude00" << padText + QString::fromUtf8("\xF0\x9F\x98\x80")
            << QByteArray("\xF0\x9F\x98\x80");
        // A lone surrogate escape is kept as the single code unit 0xD800.
        QTest::newRow("lone surrogate") << pad + "\\ud800 x" << padText + QChar(0xd800) + " x" << QByteArray(" x");
        QTest::newRow("byte order mark first") << "\xEF\xBB\xBF" + pad << QChar(0xfeff) + padText << QByteArray("aaa");
        // A byte that is not valid UTF-8 reads as the replacement character U+FFFD.
        QTest::newRow("not UTF-8") << pad + "\xFF x" << padText + QChar(0xfffd) + " x" << QByteArray(" x");
        // Case folding also covers non-ASCII letters: the lower-case search word matches the
        // upper-case word at the start.
        QTest::newRow("non-ASCII upper case")
            << "\xC3\x84RGER " + pad << QString::fromUtf8("\xC3\x84RGER ") + padText << QByteArray("\xC3\xA4rger");
    }

    void longTranscriptsReadAsWritten()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, text);
        QFETCH(QByteArray, word);
        // The read note must equal a note built from the same text, with the same hash and the
        // same written bytes.
        const MeetingNote read = MeetingNote::fromJson(obj("{\"transcript\":\"" + raw + "\"}"));
        const MeetingNote built({.transcript = text});
        QCOMPARE(read.transcript(), text);
        QCOMPARE(read, built);
        QCOMPARE(qHash(read), qHash(built));
        QCOMPARE(read.toJson(), built.toJson());
        QCOMPARE(MeetingNote::fromJson(obj(read.toJson())).transcript(), text);
        QVERIFY(read.transcriptContains(word));
        QVERIFY(!read.transcriptContains("zzz"));
        QVERIFY(!read.transcriptIsBlank());
        // Copying with another field changed keeps the text as it was read.
        QCOMPARE(read.copyWith({.starred = true}).transcript(), text);
    }

    void copyWithKeepsSetsAndClears()
    {
        const MeetingNote a({.transcript = "t", .title = "x", .starred = true});
        // none<QString> clears the title, pinned is set, and any field not named, such as starred,
        // keeps its value from a.
        const MeetingNote b = a.copyWith({.title = none<QString>, .pinned = true});
        QVERIFY(!b.title());
        QVERIFY(b.starred() && b.pinned());
        // copyWith leaves the original note as it was.
        QCOMPARE(a.title(), std::optional<QString>("x"));
    }
};

QTEST_GUILESS_MAIN(MeetingNoteTest)
#include "meeting_note_test.moc"
