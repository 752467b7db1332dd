// Draws the note detail screen into PNG files, in the light and the dark theme: a processed note with
// key points and coloured entities, a translated note with its language tabs, the transcript editor,
// the questions when the note changed under the editor and when leaving it unsaved, the recording's
// player, a note not yet analysed, a note being re-analysed and the export sheet.
// Usage: [NORVEL_SHOT_LANGUAGE=de] note_detail_screenshots <output folder> [width height]
#include "config/app_locale_provider.h"
#include "config/note_providers.h"
#include "core/theme/theme_controller.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/date_time.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "memory_secure_store.h"
#include "presentation/memories/note_detail_controller.h"
#include "presentation/memories/note_detail_screen.h"
#include "presentation/memories/note_export_sheet.h"
#include "presentation/memories/note_transcript_panel.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "processing_harness.h"
#include "sandbox_home.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace norvel;

namespace {

// grab() renders this widget only, so a dialog in a window of its own is not in the picture; the
// questions below use shootWithDialog for that reason. The 600 ms wait lets the screen lay out and
// draw first.
void shoot(QWidget *window, const QString &file)
{
    QTest::qWait(600);
    window->grab().save(file);
    qInfo().noquote() << "wrote" << file;
}

// Runs createNote as a coroutine and spins the event loop until it finishes, for at most five
// seconds. It returns the new note's id, or an empty string when creation yields no note, the note
// has no id, or the wait times out.
QString addNote(ProviderContainer &c, MeetingNote note)
{
    QString id;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        const auto created = co_await c.read(meetingNotesProvider).createNote(note);
        id = created ? created->id().value_or(QString()) : QString();
        done = true;
    };
    // The task is held in a local while the loop waits, so it runs to completion.
    auto task = run();
    (void)QTest::qWaitFor([&] { return done; }, 5000);
    return id;
}

// The recording time is two hours before Clock::nowUs(): 2 * 3600 * 1000000 = 7,200,000,000 µs.
// The texts carry amounts, percentages, versions and dates. The duration of 172 s matches the WAV
// written in main.
MeetingNote processedNote(const QString &audio)
{
    const DateTime recorded = DateTime::fromEpochUs(Clock::nowUs() - 2LL * 3600 * 1000000, false);
    return MeetingNote({
        .transcript = QStringLiteral("[00:00] Thanks for joining. Revenue rose 12.5% to $4.2 million this quarter.\n"
                                     "[00:41] We agreed to ship version 2.3.1 within 2-3 weeks.\n"
                                     "[01:15] Dana will send the pricing draft by next Friday.\n"
                                     "[02:02] Support load fell to 1,200 active users per agent.\n"
                                     "[02:40] Let's meet again on March 3rd, 2025 for 30 min."),
        .title = QStringLiteral("Quarterly planning with the sales team"),
        .summary = QStringLiteral("Revenue grew in the quarter; the team agreed on the next release and on who "
                                  "drafts the new pricing."),
        .points = {{"decision", "Ship version 2.3.1 within 2-3 weeks"},
                   {"decision", "Keep the $49 plan for 1,200 active users"},
                   {"action", "Dana sends the pricing draft by next Friday"},
                   {"action", "Lee books the review on March 3rd, 2025 for 30 min"},
                   {"followup", "Check whether churn stays under 2.5%"},
                   {"discussion", "Revenue rose 12.5% to $4.2 million"}},
        .participants = {"Dana", "Lee", "Sam"},
        .tags = {"planning", "sales", "pricing"},
        .category = QStringLiteral("client-call"),
        .durationSeconds = 172.0,
        .recordedAt = recorded,
        .localAudioPath = audio,
        .transcriptionMode = QStringLiteral("gemini"),
        .aiTier = QStringLiteral("Pro"),
    });
}

// Builds on the processed note without audio. The English transcript is kept under "en" and a
// Japanese transcript sits under "ja". The Japanese title, summary, points and tags go in
// variantsByLang.
MeetingNote translatedNote()
{
    NoteVariant ja{.transcript
                   = QStringLiteral("[00:00] ご参加ありがとうございます。今四半期の売上は12.5%増の420万ドルでした。"),
                   .title = QStringLiteral("営業チームとの四半期計画"),
                   .summary = QStringLiteral("今四半期は売上が伸び、次のリリースと価格案の担当が決まりました。"),
                   .points = {{"decision", "2〜3週間以内にバージョン2.3.1を出荷する"}},
                   .participants = {"Dana", "Lee"},
                   .tags = {"計画", "営業"},
                   .category = QStringLiteral("client-call"),
                   .structuredTranslated = true};
    MeetingNote n = processedNote(QString());
    MeetingNote::Changes c;
    c.localAudioPath = none<QString>;
    c.transcriptsByLang
        = OrderedMap<QString>{{QStringLiteral("en"), n.transcript()}, {QStringLiteral("ja"), ja.transcript}};
    c.variantsByLang = OrderedMap<NoteVariant>{{QStringLiteral("ja"), ja}};
    return n.copyWith(c);
}

// Only a transcript: the screen offers the analysis card.
MeetingNote unanalysedNote()
{
    // Built with a transcript, title, duration and mode, but with no summary or points.
    return MeetingNote({.transcript = QStringLiteral("We went through the hiring plan for the second half and the "
                                                     "budget each team asked for."),
                        .title = QStringLiteral("Recording 3/14 10:02"),
                        .durationSeconds = 312.0,
                        .transcriptionMode = QStringLiteral("whisper")});
}

// A note whose summary is being redone: the processing row and the busy action button.
MeetingNote reAnalysingNote()
{
    // Starts from the processed note with no audio and sets processing, a stage text, progress 0.6
    // and a shorter title.
    MeetingNote n = processedNote(QString());
    MeetingNote::Changes c;
    c.localAudioPath = none<QString>;
    c.title = std::optional<QString>(QStringLiteral("Roadmap review"));
    c.processing = true;
    c.processingStage = std::optional<QString>(QStringLiteral("Re-analyzing…"));
    c.processingProgress = std::optional<double>(0.6);
    return n.copyWith(c);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ShotOptions shots = shotOptions(argc, argv);
    const QString &out = shots.out;
    QTemporaryDir home;
    useSandboxHome(home.path());
    // The private documents folder must exist before the WAV file is written into it.
    AppPaths::ensurePrivateDir(AppPaths::documentsDir());
    // The WAV lasts 172 s, as long as the processed note. The predicate is true for the first two
    // seconds of every three (t = 1.5 gives true, t = 2.5 gives false). It is written once and
    // shared by both theme passes.
    const QString audio = test::ProcessingHarness::writeWav(
        QDir(AppPaths::documentsDir()).filePath(QStringLiteral("recording_1700000000000.wav")), 172.0,
        [](double t) { return std::fmod(t, 3.0) < 2.0; });

    // Each theme pass builds a new store and container, and the four notes are added again into
    // the same sandbox home.
    for (const bool dark : {false, true}) {
        test::MemorySecureStoreGuard store;
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // NORVEL_SHOT_LANGUAGE draws the screen in another UI language.
        const QString lang = qEnvironmentVariable("NORVEL_SHOT_LANGUAGE");
        // The language preference must be in the store before the container is built on the next
        // line.
        if (!lang.isEmpty())
            store.store->entries.insert(PrefKeys::appUiLanguage, lang);
        ProviderContainer container;
        // Waits up to three seconds for the locale provider to take the requested language, so the
        // screens are drawn in it.
        if (!lang.isEmpty())
            (void)QTest::qWaitFor([&] { return container.read(appLocaleProvider).state() == lang; }, 3000);
        // The four notes are created one after another, each one waited for, before any screen
        // opens.
        const QString processed = addNote(container, processedNote(audio));
        const QString translated = addNote(container, translatedNote());
        const QString unanalysed = addNote(container, unanalysedNote());
        const QString busy = addNote(container, reAnalysingNote());

        // Each screen gets its own heap window with WA_DeleteOnClose, so close() at the end of
        // each block frees the window along with the screen inside it.
        auto show = [&](const QString &id) {
            auto *window = new QMainWindow;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setPalette(ThemeController::instance().current().palette());
            auto *screen = new NoteDetailScreen(container, id);
            window->setCentralWidget(screen);
            window->resize(shots.width, shots.height);
            window->show();
            return std::pair{window, screen};
        };
        const auto scrollTo = [](NoteDetailScreen *screen, auto y) {
            screen->findChild<QScrollArea *>(QStringLiteral("noteDetailScroll"))->verticalScrollBar()->setValue(y);
        };
        const auto part = [](NoteDetailScreen *screen, const char *name) {
            return screen->findChild<QWidget *>(QLatin1String(name));
        };
        // Where a part sits in the scrolled column.
        const auto top = [&](NoteDetailScreen *screen, const char *name) {
            // The part's y within the scroll area's content widget is the scroll value that puts
            // its top at the top of the view. Callers subtract a margin: top - 20 leaves 20 px
            // above the audio block.
            return part(screen, name)
                ->mapTo(screen->findChild<QScrollArea *>(QStringLiteral("noteDetailScroll"))->widget(), QPoint())
                .y();
        };

        {
            auto [window, screen] = show(processed);
            shoot(window, out + QStringLiteral("/note_detail_%1.png").arg(theme));
            scrollTo(screen, top(screen, "audioBlock") - 20);
            shoot(window, out + QStringLiteral("/note_detail_audio_%1.png").arg(theme));
            auto *panel = screen->findChild<NoteTranscriptPanel *>();
            auto *editor = static_cast<QPlainTextEdit *>(part(screen, "transcriptEditor"));
            // Editing starts, and text is added at the end of the transcript. The editor then
            // holds an unsaved change for both questions below.
            panel->startEdit();
            editor->moveCursor(QTextCursor::End);
            editor->insertPlainText(QStringLiteral(" Corrected by hand."));
            QTest::qWait(100);
            scrollTo(screen, top(screen, "transcriptEditor") - 120);
            shoot(window, out + QStringLiteral("/note_detail_editor_%1.png").arg(theme));
            // The transcript changes underneath (as a sync brings it), then Save.
            auto &repo = container.read(meetingNoteRepositoryProvider);
            MeetingNote::Changes arrived;
            arrived.transcript = QStringLiteral("[00:00] Thanks for joining, everyone.");
            repo.upsert(repo.getById(processed)->copyWith(arrived));
            container.read(meetingNotesProvider).load();
            // Each question is pictured, then dismissed: the editor stays open.
            const auto shootQuestion = [&](const QString &name) {
                (void)QTest::qWaitFor([&] { return window->findChild<ThemedDialog *>(); }, 3000);
                if (auto *dialog = window->findChild<ThemedDialog *>()) {
                    shootWithDialog(window, dialog, out + QStringLiteral("/%1_%2.png").arg(name, theme));
                    dialog->reject();
                }
                (void)QTest::qWaitFor([&] { return !window->findChild<ThemedDialog *>(); }, 3000);
            };
            // Saving now meets the changed transcript and raises the first question. Rejecting it
            // leaves the edit pending, so requestLeave raises the unsaved-edit question next.
            panel->saveTranscript();
            shootQuestion(QStringLiteral("note_detail_edit_conflict"));
            screen->requestLeave();
            shootQuestion(QStringLiteral("note_detail_unsaved_edit"));
            // Cancelling drops the edit, so the export sheet is opened from a plain screen
            // scrolled to the top.
            panel->cancelEdit();
            scrollTo(screen, 0);
            static_cast<QToolButton *>(part(screen, "detailShare"))->click();
            shoot(window, out + QStringLiteral("/note_export_sheet_%1.png").arg(theme));
            // BottomSheet::of finds the sheet that hosts the export view, and that sheet is
            // dismissed.
            if (auto *sheet = window->findChild<NoteExportSheet *>())
                BottomSheet::of(sheet)->dismiss();
            window->close();
        }
        {
            auto [window, screen] = show(unanalysed);
            shoot(window, out + QStringLiteral("/note_detail_unanalysed_%1.png").arg(theme));
            window->close();
        }
        {
            auto [window, screen] = show(busy);
            auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("noteDetailScroll"));
            // The busy note is scrolled to the scroll bar's maximum, the end of the column.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            shoot(window, out + QStringLiteral("/note_detail_busy_%1.png").arg(theme));
            window->close();
        }
        {
            auto [window, screen] = show(translated);
            // The Japanese variant is chosen before the first shot of this note.
            screen->controller()->selectLang(QStringLiteral("ja"));
            shoot(window, out + QStringLiteral("/note_detail_translated_%1.png").arg(theme));
            scrollTo(screen, top(screen, "languageTabs") - 40);
            auto *panel = screen->findChild<NoteTranscriptPanel *>();
            // "12.5%" appears in both the English and the Japanese transcripts, so the search has
            // a hit whichever tab is shown.
            panel->toggleSearch();
            panel->setSearchQuery(QStringLiteral("12.5%"));
            shoot(window, out + QStringLiteral("/note_detail_tabs_search_%1.png").arg(theme));
            window->close();
        }
        // close() with WA_DeleteOnClose deletes the windows later through the event loop. This
        // wait lets those deletions run before the pass's store and container go away.
        QTest::qWait(200);
    }
    return 0;
}
