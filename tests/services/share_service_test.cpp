/*
 * Drives ShareService against recording fakes for the share sheet, the URL launcher and the
 * clipboard, and checks exported file names, file bytes, permissions, MIME types and how errors
 * reach the caller. init gives every test a fresh temporary directory, resets the three fakes and
 * builds a new service whose export folder is <temp>/exports, so no test sees another's files or
 * recorded calls. runTask drives each coroutine the service returns to completion before the
 * assertions read the fakes. cleanup undoes any Clock override a test installed. The static
 * NoteTextExport builders are also checked directly for duration text, Markdown front matter and
 * the untitled fallback.
 */
#include "core/utils/clock.h"
#include "coro_test.h"
#include "export_fixtures.h"
#include "file_mode.h"
#include "recording_clipboard.h"
#include "recording_share_sink.h"
#include "recording_url_launcher.h"
#include "services/note_text_export.h"
#include "services/share_service.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace norvel;
using namespace norvel::test;

namespace {
// Returns an empty array when the file cannot be opened, so a missing export fails the comparison
// against a non-empty golden file instead of throwing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The path is built from the NORVEL_SOURCE_DIR definition, so golden files are read from the
// source tree whatever the working directory is.
QByteArray golden(const QString &name)
{
    return readAll(QStringLiteral(NORVEL_SOURCE_DIR "/tests/services/golden/export/") + name);
}

// Only the title changes; an empty optional gives an untitled budget note, which the "no title"
// row relies on.
MeetingNote titled(const std::optional<QString> &title)
{
    return budgetNote().copyWith({.title = title});
}
} // namespace

class ShareServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The fakes record every share, opened URL and clipboard write so the tests can assert on what
    // the service handed out; init resets them by assignment.
    RecordingShareSink m_sink;
    RecordingUrlLauncher m_launcher;
    RecordingClipboard m_clipboard;
    // Built from the three fakes and the options, so init rebuilds it after the fakes are reset.
    std::unique_ptr<ShareService> m_service;

    // Not created here; the service creates it when it writes, and tests that need it earlier call
    // mkpath themselves.
    QString exportDir() const { return m_dir->path() + QStringLiteral("/exports"); }

private slots:
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes its contents by
        // default, so exports from the last test are gone.
        m_dir = std::make_unique<QTemporaryDir>();
        m_sink = {};
        m_launcher = {};
        m_clipboard = {};
        ShareService::Options options;
        // The folder is given as a callback rather than a fixed string, and it captures this, so
        // it always follows the current m_dir.
        options.exportFolder = [this] { return exportDir(); };
        m_service = std::make_unique<ShareService>(m_sink, m_launcher, m_clipboard, options);
    }

    // Undoes the fixed time set in batchOfTwoIsOneDatedFile so it cannot leak into later tests.
    void cleanup() { Clock::reset(); }

    // The text and Markdown files are byte for byte what the formats say: LF only, exact footers.
    void textAndMarkdownFilesMatchGolden()
    {
        // The origin rectangle is passed through to the sink unchanged, as checked below.
        const QRect origin(10, 20, 30, 40);
        runTask(m_service->shareFile(QStringLiteral("txt"), budgetNote(), origin));
        runTask(m_service->shareFile(QStringLiteral("md"), budgetNote(), origin));

        // Both kinds take their name from the title "Q3 Budget: Review & Plan!": lowercased,
        // punctuation dropped, spaces turned into underscores. Unlike docx, they carry no time
        // stamp.
        const QString txt = exportDir() + QStringLiteral("/q3_budget_review_plan.txt");
        const QString md = exportDir() + QStringLiteral("/q3_budget_review_plan.md");
        QCOMPARE(readAll(txt), golden(QStringLiteral("q3_budget_review_plan.txt")));
        QCOMPARE(readAll(md), golden(QStringLiteral("q3_budget_review_plan.md")));
        // Checks directly that no carriage return appears, whatever the golden file holds.
        QVERIFY(!readAll(txt).contains('\r'));

        QCOMPARE(m_sink.shares.size(), 2);
        QCOMPARE(m_sink.shares[0].paths, QStringList{txt});
        QCOMPARE(m_sink.shares[0].mimeType, QStringLiteral("text/plain"));
        // The share text is the note's title, not the file name.
        QCOMPARE(m_sink.shares[0].text, QStringLiteral("Q3 Budget: Review & Plan!"));
        QCOMPARE(m_sink.shares[0].origin, std::optional<QRect>(origin));
        QCOMPARE(m_sink.shares[1].mimeType, QStringLiteral("text/markdown"));
        // Exports live in a folder only this user can enter.
        QCOMPARE(QFileInfo(exportDir()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
    }

    // What is exported is readable by this user only, whatever the umask, also over an older copy.
    void exportedFilesAreOwnerOnly()
    {
        // A 022 umask would normally leave files readable by group and others; the export must
        // still end at 0600.
        ScopedUmask typical(022);
        QDir().mkpath(exportDir());
        const QString txt = exportDir() + QStringLiteral("/q3_budget_review_plan.txt");
        QFile old(txt + QStringLiteral(".tmp")); // a twin left by a crash, readable by all
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        // The leftover twin is given wider permissions than the owner-only mode expected of the
        // result, so an export that kept them would fail.
        QVERIFY(QFile::setPermissions(old.fileName(), QFile::Permissions(0x6644)));
        runTask(m_service->shareFile(QStringLiteral("txt"), budgetNote()));
        // docx names carry a time stamp, so its path is read back from the sink rather than built
        // here.
        runTask(m_service->shareFile(QStringLiteral("docx"), budgetNote()));
        QCOMPARE(fileMode(txt), 0600);
        QCOMPARE(m_sink.shares.size(), 2);
        // value(0) yields an empty string if nothing was shared, so the mode check fails instead
        // of indexing out of range.
        QCOMPARE(fileMode(m_sink.shares[1].paths.value(0)), 0600);
    }

    // Each row gives a title, a kind and a regex anchored on the whole file name; only the docx
    // rows end in an underscore and 13 digits.
    void fileNames_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pattern");
        const std::optional<QString> q3 = QStringLiteral("Q3 Budget: Review & Plan!");
        QTest::newRow("txt") << q3 << "txt"
                             << "q3_budget_review_plan\\.txt";
        QTest::newRow("md") << q3 << "md"
                            << "q3_budget_review_plan\\.md";
        QTest::newRow("docx") << q3 << "docx"
                              << "q3_budget_review_plan_\\d{13}\\.docx";
        // A missing title falls back to meeting_note.
        QTest::newRow("no title") << std::optional<QString>() << "txt"
                                  << "meeting_note\\.txt";
        // A title with nothing to keep is named after the note's time, not hidden as ".txt".
        QTest::newRow("japanese only") << std::optional<QString>(QStringLiteral("会議の議事録")) << "txt"
                                       << "note_2025-03-14_0930\\.txt";
        // When nothing of the title survives, the name comes from the note's time, 2025-03-14
        // 09:30 for budgetNote, formatted as note_yyyy-MM-dd_HHmm.
        QTest::newRow("japanese md") << std::optional<QString>(QStringLiteral("会議の議事録")) << "md"
                                     << "note_2025-03-14_0930\\.md";
        // The docx fallback keeps the stamp suffix after the dated name.
        QTest::newRow("japanese docx") << std::optional<QString>(QStringLiteral("会議")) << "docx"
                                       << "note_2025-03-14_0930_\\d{13}\\.docx";
        // Spaces and a dash left over once the other characters are dropped do not count as
        // content, so the dated fallback is still used.
        QTest::newRow("separators only") << std::optional<QString>(QStringLiteral("会議 — メモ")) << "txt"
                                         << "note_2025-03-14_0930\\.txt";
        // The run of tabs and space becomes one underscore, the hyphen stays and letters are
        // lowercased: "A\t\t b-c_D" gives a_b-c_d.
        QTest::newRow("tabs and dashes") << std::optional<QString>(QStringLiteral("A\t\t b-c_D")) << "md"
                                         << "a_b-c_d\\.md";
        // 300 characters are cut to 100 before the stamp is added, which keeps the name under the
        // 255-byte check.
        QTest::newRow("300 characters") << std::optional<QString>(QString(300, QLatin1Char('x'))) << "docx"
                                        << "x{100}_\\d{13}\\.docx";
        // A removed emoji or symbol leaves no run of separators behind, nor one before the time stamp.
        QTest::newRow("emoji at the end")
            << std::optional<QString>(QStringLiteral("Launch review: all green \u2705")) << "docx"
            << "launch_review_all_green_\\d{13}\\.docx";
        // The space, dropped symbol, space, underscore and space collapse into one underscore,
        // giving plan_launch.
        QTest::newRow("emoji between words")
            << std::optional<QString>(QStringLiteral("Plan \U0001F680 _ launch")) << "md"
            << "plan_launch\\.md";
        // Leading and trailing spaces, underscores and dashes are trimmed: " __Retro--- " gives
        // retro.
        QTest::newRow("separators at both ends") << std::optional<QString>(QStringLiteral(" __Retro--- ")) << "txt"
                                                 << "retro\\.txt";
        // A run made only of dashes becomes a single dash: Q3--Q4 gives q3-q4.
        QTest::newRow("dashes alone stay a dash") << std::optional<QString>(QStringLiteral("Q3--Q4 plan")) << "txt"
                                                  << "q3-q4_plan\\.txt";
        // 99 y's, a space and z make 101 characters; the cut at 100 ends on the separator, which
        // is trimmed, so only the 99 y's come before the stamp.
        QTest::newRow("cut on a separator")
            << std::optional<QString>(QString(99, QLatin1Char('y')) + QStringLiteral(" z")) << "docx"
            << "y{99}_\\d{13}\\.docx";
    }

    // Names follow the title; a very long one is cut so the file can still be created.
    void fileNames()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, kind);
        QFETCH(QString, pattern);
        const MeetingNote note = titled(title);
        // init reset the sink, so each row expects exactly one share.
        runTask(m_service->shareFile(kind, note));
        QCOMPARE(m_sink.shares.size(), 1);
        const QString path = m_sink.shares[0].paths.value(0);
        QVERIFY(QFileInfo(path).isFile());
        // The file must sit directly in the export folder, not in a subfolder.
        QCOMPARE(QFileInfo(path).absolutePath(), exportDir());
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(name).hasMatch(),
                 qPrintable(name));
        // Keeps the UTF-8 name within the 255-byte file name limit common to many file systems.
        QVERIFY(name.toUtf8().size() <= 255);
    }

    // Without a recording time the creation time names the file; without either it is plain "note".
    void foreignTitleWithoutRecordingTime()
    {
        // A note with a creation date and no recording time; its title contributes nothing, so the
        // name comes from 2026-01-02 03:04.
        const MeetingNote created = MeetingNote({.transcript = QString(),
                                                 .title = QStringLiteral("مراجعة الميزانية"),
                                                 .createdDate = DateTime::local(2026, 1, 2, 3, 4)});
        runTask(m_service->shareFile(QStringLiteral("md"), created));
        // Clearing the creation date too leaves the plain fallback note.md.
        runTask(m_service->shareFile(QStringLiteral("md"), created.copyWith({.createdDate = none<DateTime>})));
        QCOMPARE(m_sink.shares.size(), 2);
        QCOMPARE(m_sink.shares[0].paths, QStringList(exportDir() + QStringLiteral("/note_2026-01-02_0304.md")));
        QCOMPARE(m_sink.shares[1].paths, QStringList(exportDir() + QStringLiteral("/note.md")));
    }

    void batchOfTwoIsOneDatedFile()
    {
        // Fixes "now" at 2026-07-01 23:59 local time; the batch file is dated from the clock, not
        // from the notes.
        Clock::setOverride([] { return DateTime::local(2026, 7, 1, 23, 59).toEpochUs(); });
        const MeetingNote second = MeetingNote({.transcript = QString(), .title = QStringLiteral("Stand-up")});
        // Two notes go into one shared file instead of one share each.
        runTask(m_service->shareNotesAsTextFile({budgetNote(), second}));

        QCOMPARE(m_sink.shares.size(), 1);
        const auto &share = m_sink.shares[0];
        QCOMPARE(share.paths, QStringList{exportDir() + QStringLiteral("/norvelo_notes_2026-07-01.txt")});
        QCOMPARE(share.mimeType, QStringLiteral("text/plain"));
        QCOMPARE(share.text, QStringLiteral("Norvelo \u2014 2 notes"));
        // Batch shares carry no origin rectangle.
        QCOMPARE(share.origin, std::nullopt);
        // Each note's block is its single-note text export; blocks are joined by a newline, a rule
        // of 40 U+2500 characters and a blank line. The second note has only a title, so its block
        // is the title and the footer.
        const QString expected = QString::fromUtf8(golden(QStringLiteral("q3_budget_review_plan.txt")))
            + QLatin1Char('\n') + QString(40, QChar(0x2500)) + QStringLiteral("\n\n")
            + QStringLiteral("Stand-up\n\n\n-- Shared from Norvelo\n");
        QCOMPARE(QString::fromUtf8(readAll(share.paths[0])), expected);
    }

    void batchOfOneOrNone()
    {
        // An empty list shares nothing at all.
        runTask(m_service->shareNotesAsTextFile({}));
        QVERIFY(m_sink.shares.isEmpty());
        // A single note uses the single-note file name instead of the dated batch name, and still
        // gets no origin.
        runTask(m_service->shareNotesAsTextFile({budgetNote()}));
        QCOMPARE(m_sink.shares.size(), 1);
        QCOMPARE(QFileInfo(m_sink.shares[0].paths.value(0)).fileName(), QStringLiteral("q3_budget_review_plan.txt"));
        QCOMPARE(m_sink.shares[0].origin, std::nullopt);
    }

    // The mail client gets one link whose body is the e-mail text, encoded as a URI component.
    void emailLink()
    {
        // Title and summary contain &, ?, # and +, which have meaning inside a URL.
        const MeetingNote note = budgetNote().copyWith(
            {.title = QStringLiteral("R&D? #1 + more"), .summary = QStringLiteral("Costs & risks? See #2.")});
        runTask(m_service->emailSummary(note));
        QCOMPARE(m_launcher.opened.size(), 1);
        const QByteArray link = m_launcher.opened[0].toEncoded();
        // The subject is percent-encoded: & becomes %26, ? %3F, space %20, # %23 and + %2B.
        QVERIFY(link.startsWith("mailto:?subject=R%26D%3F%20%231%20%2B%20more&body="));
        // Skipping 6 characters steps past "&body=".
        const QByteArray encodedBody = link.mid(link.indexOf("&body=") + 6);
        // A raw + could be read back as a space under form encoding, and raw &, ? or # would cut
        // the body short, so none may appear unencoded.
        for (const char c : {'+', '&', '?', '#', ' ', '\n'})
            QVERIFY2(!encodedBody.contains(c), QByteArray(1, c).constData());
        QVERIFY(encodedBody.contains("%20") && encodedBody.contains("%0A"));
        const QString body = QUrl::fromPercentEncoding(encodedBody);
        // Body layout: title, date and duration lines, SUMMARY and KEY POINTS sections with points
        // labelled by type, then the "Sent from" footer.
        QCOMPARE(body,
                 QStringLiteral("R&D? #1 + more\n\nDate: 2025-03-14 09:30\nDuration: 12m 5s\n\n"
                                "SUMMARY\nCosts & risks? See #2.\n\n"
                                "KEY POINTS\n[Action] Send the revised budget to finance\n"
                                "[Decision] Freeze hiring until Q4\n[Follow-up] Check vendor quotes\n"
                                "[Discussion] Marketing spend trends\n[Discussion] Try a shared dashboard\n\n"
                                "-- Sent from Norvelo\n"));
        QVERIFY(!body.contains(QStringLiteral("Let's start")));
    }

    void emailWithoutHandlerDoesNothing()
    {
        // The launcher reports that no handler opened the link; the single recorded attempt shows
        // no retry, and no exception escapes runTask.
        m_launcher.succeed = false;
        runTask(m_service->emailSummary(budgetNote()));
        QCOMPARE(m_launcher.opened.size(), 1);
    }

    void textSharesAndClipboard()
    {
        // Text shares forward the origin the same way file shares do.
        const QRect origin(1, 2, 3, 4);
        const MeetingNote note = budgetNote().copyWith({.summary = QStringLiteral("Spend less.")});
        runTask(m_service->shareSummary(note, origin));
        runTask(m_service->shareFullNote(note, origin));
        QCOMPARE(m_sink.shares.size(), 2);
        QVERIFY(m_sink.shares[0].isText);
        QCOMPARE(m_sink.shares[0].origin, std::optional<QRect>(origin));
        const QString points
            = QStringLiteral("[Action] Send the revised budget to finance\n"
                             "[Decision] Freeze hiring until Q4\n[Follow-up] Check vendor quotes\n"
                             "[Discussion] Marketing spend trends\n[Discussion] Try a shared dashboard\n");
        // The summary share has title, summary, a Tags line with # prefixes, the labelled points
        // and the "Shared from" footer.
        QCOMPARE(m_sink.shares[0].text,
                 QStringLiteral("Q3 Budget: Review & Plan!\n\nSpend less.\n\nTags: #budget #q3\n\n") + points
                     + QStringLiteral("\n-- Shared from Norvelo\n"));
        // The full-note share is exactly NoteTextExport::buildFullNoteText for the same note.
        QCOMPARE(m_sink.shares[1].text, NoteTextExport::buildFullNoteText(note));

        runTask(m_service->copySummary(note));
        runTask(m_service->copyTranscript(note));
        // The copied summary is the shared one without the Tags line and footer; the transcript is
        // copied as it stands.
        QCOMPARE(
            m_clipboard.texts,
            (QStringList{QStringLiteral("Q3 Budget: Review & Plan!\n\nSpend less.\n\n") + points, note.transcript()}));

        // With the clipboard set to fail, copySummary throws rather than swallowing the error.
        m_clipboard.fail = true;
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(m_service->copySummary(note)));
    }

    // Seconds are rounded before splitting: 59.5 becomes 60, shown as 1m 0s; 3599.4 becomes 3599,
    // shown as 59m 59s; 7260 is 2h 1m, which drops seconds. Zero, negative, NaN and missing values
    // give no text.
    void durationText_data()
    {
        QTest::addColumn<std::optional<double>>("seconds");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("45") << std::optional<double>(45.0) << std::optional<QString>(QStringLiteral("45s"));
        QTest::newRow("59.5 rounds up") << std::optional<double>(59.5)
                                        << std::optional<QString>(QStringLiteral("1m 0s"));
        QTest::newRow("3599.4") << std::optional<double>(3599.4) << std::optional<QString>(QStringLiteral("59m 59s"));
        QTest::newRow("7260") << std::optional<double>(7260.0) << std::optional<QString>(QStringLiteral("2h 1m"));
        QTest::newRow("zero") << std::optional<double>(0.0) << std::optional<QString>();
        QTest::newRow("negative") << std::optional<double>(-3.0) << std::optional<QString>();
        QTest::newRow("nan") << std::optional<double>(std::nan("")) << std::optional<QString>();
        QTest::newRow("none") << std::optional<double>() << std::optional<QString>();
    }

    void durationText()
    {
        QFETCH(std::optional<double>, seconds);
        QFETCH(std::optional<QString>, text);
        QCOMPARE(NoteTextExport::durationText(budgetNote().copyWith({.durationSeconds = seconds})), text);
    }

    // A zero duration alone opens the front matter; without date, duration and category the tags are lost.
    void markdownFrontMatterEdges()
    {
        // Empty title and category, one tag and a zero duration that is present.
        const MeetingNote bare = MeetingNote({.transcript = QString(),
                                              .title = QString(),
                                              .tags = {QStringLiteral("t")},
                                              .category = QString(),
                                              .durationSeconds = 0.0});
        // Even though a zero duration prints nothing, its presence opens the front matter, which
        // then holds only the tags line; an empty title still writes "# ".
        QCOMPARE(NoteTextExport::buildMarkdown(bare),
                 QStringLiteral("# \n\n---\ntags: [t]\n---\n\n---\n*Generated by Norvelo*\n"));
        const MeetingNote noMeta = bare.copyWith({.durationSeconds = none<double>});
        // With no duration, the whole front matter block is missing, tags line included.
        QCOMPARE(NoteTextExport::buildMarkdown(noMeta), QStringLiteral("# \n\n---\n*Generated by Norvelo*\n"));
        // A missing title, not an empty one, is shown as "Meeting Note" in the full text.
        const MeetingNote untitled = bare.copyWith({.title = none<QString>});
        QCOMPARE(NoteTextExport::buildFullNoteText(untitled),
                 QStringLiteral("Meeting Note\n\n\n-- Shared from Norvelo\n"));
    }

    void audioShare()
    {
        // A real file is written so the audio share has an existing path to hand over.
        const QString audio = m_dir->path() + QStringLiteral("/rec.m4a");
        QFile f(audio);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("m4a");
        f.close();
        // An untitled note's audio share uses the text "Norvelo Recording" and passes an empty
        // MIME type.
        runTask(m_service->shareAudio(budgetNote().copyWith({.title = none<QString>, .localAudioPath = audio})));
        QCOMPARE(m_sink.shares.size(), 1);
        QCOMPARE(m_sink.shares[0].paths, QStringList{audio});
        QCOMPARE(m_sink.shares[0].mimeType, QString());
        QCOMPARE(m_sink.shares[0].text, QStringLiteral("Norvelo Recording"));

        QVERIFY(QFile::remove(audio));
        // A path whose file has been deleted, and a note with no audio path, both share nothing,
        // so the count stays at 1.
        runTask(m_service->shareAudio(budgetNote().copyWith({.localAudioPath = audio})));
        runTask(m_service->shareAudio(budgetNote()));
        QCOMPARE(m_sink.shares.size(), 1);
    }

    // Twins of exports killed half-way are removed at start; finished exports, other files and whatever a
    // link points at stay.
    void staleTwinsAreRemoved()
    {
        QDir().mkpath(exportDir());
        const QString outside = m_dir->path() + QStringLiteral("/outside.pdf");
        // Stale names are an export extension followed by .tmp; notes.tmp lacks an export
        // extension and is kept, as are finished exports.
        const QStringList stale{"a_1.pdf.tmp", "b_2.docx.tmp", "c.txt.tmp", "d.md.tmp"};
        const QStringList kept{"a_1.pdf", "b_2.docx", "notes.tmp"};
        for (const QString &name : stale + kept + QStringList{outside}) {
            // outside is an absolute path, so it lands in the temporary root, not in the export
            // folder.
            QFile f(name.startsWith('/') ? name : exportDir() + '/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // A link named like a twin that points outside the folder; both the link and its target
        // must survive.
        QVERIFY(QFile::link(outside, exportDir() + QStringLiteral("/link.pdf.tmp")));
        // Called directly and synchronously, not through runTask.
        m_service->removeStaleTwins();
        QStringList left = QDir(exportDir()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        QCOMPARE(left, (QStringList{"a_1.pdf", "b_2.docx", "link.pdf.tmp", "notes.tmp"}));
        QVERIFY(QFile::exists(outside));
    }

    void failuresReachTheCaller()
    {
        // A folder where the file belongs makes the write fail (permissions do not stop root).
        QVERIFY(QDir().mkpath(exportDir() + QStringLiteral("/q3_budget_review_plan.txt")));
        // The write failure is thrown from the task and nothing reaches the share sheet.
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(m_service->shareFile(QStringLiteral("txt"), budgetNote())));
        QVERIFY(m_sink.shares.isEmpty());

        // The sink throws with this message, which must reach the caller unchanged as the
        // exception text.
        m_sink.failWith = QStringLiteral("share sheet gone");
        try {
            runTask(m_service->shareFile(QStringLiteral("md"), budgetNote()));
            // Reached only if no exception was thrown.
            QFAIL("no error");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("share sheet gone"));
        }
        // The file written before the share failed stays.
        QVERIFY(QFileInfo(exportDir() + QStringLiteral("/q3_budget_review_plan.md")).isFile());
    }
};

QTEST_MAIN(ShareServiceTest)
#include "share_service_test.moc"
