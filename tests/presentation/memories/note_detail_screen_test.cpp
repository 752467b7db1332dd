/*
 * Drives the note detail screen end to end with Qt Test. Each test stores a note in a
 * DetailFixture, opens the screen over the fixture's provider container with a ScriptedDetailUi
 * that answers its questions, then acts through named child widgets or the transcript panel's
 * methods and checks both what shows and what the store holds. Screen owns a top-level screen for
 * most checks. Stacked pushes the screen onto a PageNavigator, so leaving it by Back or Escape
 * shows up as a pop. Outside changes are played by upserting into the note repository and then
 * reloading the notes provider, and runTask and the QTRY_ macros wait out the asynchronous parts.
 */
#include "config/app_locale_provider.h"
#include "config/default_detail_level_notifier.h"
#include "config/detail_level_locked_notifier.h"
#include "config/playback_speed_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/preference_keys.h"
#include "note_detail_fixture.h"
#include "painted_text.h"
#include "presentation/memories/audio_player_bar.h"
#include "presentation/memories/clamped_text.h"
#include "presentation/memories/highlighted_transcript.h"
#include "presentation/memories/key_points_section.h"
#include "presentation/memories/note_detail_screen.h"
#include "presentation/memories/note_export_sheet.h"
#include "presentation/memories/note_transcript_panel.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "presentation/shared/kit/wrapping_label.h"
#include "presentation/shared/shell/page_navigator.h"
#include "services/re_analyze_job.h"
#include "widget_bounds.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Holds one fixture, one scripted UI and a top-level screen. The fixture is declared first, so it
// is destroyed last and outlives the screen built over its container.
struct Screen
{
    DetailFixture fx;
    ScriptedDetailUi ui;
    // The id the store returned for the note. It is empty if creation gave no id (see addNote).
    QString id;
    // open replaces this, so the previous screen is destroyed only after the new one has been
    // built.
    std::unique_ptr<NoteDetailScreen> screen;

    // Stores the note through the notes provider, then opens the screen on the id it got back.
    explicit Screen(MeetingNote note)
    {
        id = fx.addNote(std::move(note));
        open(id);
    }
    // Also used to reopen on an id that was never stored. setUi comes before show, so the scripted
    // UI is in place before the screen appears.
    void open(const QString &noteId)
    {
        screen = std::make_unique<NoteDetailScreen>(fx.container(), noteId);
        screen->setUi(&ui);
        screen->resize(500, 900);
        screen->show();
    }
    // Dereferences the looked-up note without a check, so it suits only ids that are still stored.
    MeetingNote stored() { return *fx.note(id); }
    // Waits for the repository's pending save first, so the bytes read are what the last change
    // left on disk. Tests compare the raw file to check every stored field at once.
    QByteArray noteFile()
    {
        auto &repo = fx.container().read(meetingNoteRepositoryProvider);
        runTask(repo.pendingSave());
        QFile f(repo.filePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // The screen's parts, found as a user finds them: by name.
    template<typename T = QWidget>
    T *find(const char *name)
    {
        // Searches all descendants by object name. A miss stops the whole run with the name,
        // rather than a null pointer failing later.
        T *w = screen->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no %s on the note detail screen", name);
        return w;
    }
    // Found by type, not by name: the first transcript panel under the screen.
    NoteTranscriptPanel *panel() { return screen->findChild<NoteTranscriptPanel *>(); }
    KeyPointsSection *keyPoints() { return screen->findChild<KeyPointsSection *>(); }
    // Text of the count label in the key point group of that type, for example "5/7" when five of
    // seven action points show. It is an empty string when there is no such group.
    QString groupCount(const QString &type)
    {
        auto *box = keyPoints()->findChild<QWidget *>(QStringLiteral("pointGroup_") + type);
        return box ? box->findChild<QLabel *>(QStringLiteral("groupCount"))->text() : QString();
    }
};

// Builds n points of one type, with texts "point 0" through "point n-1". For example, n = 7 gives
// seven actions.
QList<MeetingPoint> points(const QString &type, int n)
{
    QList<MeetingPoint> out;
    for (int i = 0; i < n; ++i)
        out.append({type, QStringLiteral("point %1").arg(i)});
    return out;
}

// Parses the note file as a JSON array and takes its first object. The tests that use it keep a
// single note in the store.
QJsonObject onlyNote(const QByteArray &file)
{
    return QJsonDocument::fromJson(file).array().first().toObject();
}

// A new transcript that comes in the way a sync brings it: written to the store, the live list republished.
void arrive(DetailFixture &fx, const QString &id, const QString &transcript)
{
    // Writes straight to the repository rather than through the notes provider, then reloads the
    // provider. The screen therefore learns of the change only from the republished list.
    auto &repo = fx.container().read(meetingNoteRepositoryProvider);
    MeetingNote::Changes changes;
    changes.transcript = transcript;
    // getById is dereferenced unchecked, so the note must still exist.
    repo.upsert(repo.getById(id)->copyWith(changes));
    fx.container().read(meetingNotesProvider).load();
}

// The screen on the page stack, opened and closed the way the notes library does it.
struct Stacked
{
    DetailFixture fx;
    ScriptedDetailUi ui;
    QString id;
    // Created without a parent and handed to the navigator at construction.
    QWidget *tabs = new QWidget;
    PageNavigator nav{tabs};
    // Becomes null when the page is destroyed. Tests use that to see that leaving happened.
    QPointer<NoteDetailScreen> page;

    explicit Stacked(MeetingNote note)
    {
        id = fx.addNote(std::move(note));
        // Created raw. Its lifetime is left to the navigator once it is pushed.
        page = new NoteDetailScreen(fx.container(), id);
        page->setUi(&ui);
        // closeRequested is answered by popping the page from whichever navigator holds it.
        // Because the page is the context object, the connection ends with the page.
        QObject::connect(page, &NoteDetailScreen::closeRequested, page, [p = page.data()] {
            if (PageNavigator *n = PageNavigator::of(p))
                n->pop(p);
        });
        // Shown and made active before the push, so keys sent to the page reach a live, focused
        // window.
        nav.resize(500, 900);
        nav.show();
        (void)QTest::qWaitForWindowExposed(&nav);
        nav.activateWindow();
        (void)QTest::qWaitForWindowActive(&nav); // the stack's Escape only reaches the active window
        // Pushed last, after the window is active.
        nav.push(page);
    }
    NoteTranscriptPanel *panel() { return page->findChild<NoteTranscriptPanel *>(); }
    template<typename T = QWidget>
    T *find(const char *name)
    {
        // Unlike Screen::find, this returns null on a miss, since the page may already be gone.
        return page->findChild<T *>(QLatin1String(name));
    }
    // Reads from the store, so it stays valid after the page is closed, as long as the note
    // exists.
    QString stored() { return fx.note(id)->transcript(); }
};

} // namespace

// Each private slot is one test. A slot ending in _data supplies rows for the slot of the same
// name, and the rows are read with QFETCH.
class NoteDetailScreenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Deleting a note under an open screen switches it to the not-found view. Opening an id that
    // was never stored shows the same view at once.
    void unknownOrVanishedNoteShowsNotFound()
    {
        Screen s(MeetingNote({.transcript = QStringLiteral("t")}));
        QVERIFY(!s.find("noteNotFound")->isVisible());
        runTask(s.fx.container().read(meetingNotesProvider).deleteNote(s.id, false));
        // The deletion reaches the screen through the republished list, so this polls rather than
        // checking once.
        QTRY_VERIFY(s.find("noteNotFound")->isVisible());
        QVERIFY(s.find("noteNotFound")->findChild<QLabel *>()->text().contains(QStringLiteral("Note not found")));
        // Reopens in place; the old screen is replaced.
        s.open(QStringLiteral("no-such-id"));
        QVERIFY(s.find("noteNotFound")->isVisible());
    }

    // Markup in the title, summary or transcript is shown as typed, because the labels use
    // plain-text format.
    void outsideTextShowsLiterally()
    {
        const QString markup = QStringLiteral("<b>x</b>");
        Screen s(MeetingNote({.transcript = markup, .title = markup, .summary = markup}));
        QCOMPARE(s.find<QLabel>("noteTitle")->text(), markup);
        QCOMPARE(s.find<QLabel>("noteTitle")->textFormat(), Qt::PlainText);
        QCOMPARE(s.find<QLabel>("summaryText")->textFormat(), Qt::PlainText);
        // The preview keeps the tags as characters, on one line.
        QCOMPARE(s.find<ClampedText>("transcriptPreview")->shownLines(), QStringList{markup});
    }

    // Each paragraph of the transcript reads in its own direction, the stored text unchanged: the
    // recording's placeholder keeps its duration after its words in Arabic, and a Latin line under an
    // Arabic one keeps its brackets and full stop.
    void transcriptParagraphsReadInTheirOwnDirection_data()
    {
        QTest::addColumn<QStringList>("paragraphs");
        // One paragraph that mixes right-to-left words with a Latin duration.
        QTest::newRow("recording placeholder") << QStringList{QStringLiteral("تسجيل صوتي — 2m 0s")};
        QTest::newRow("mixed paragraphs")
            << QStringList{QStringLiteral("اتفقنا على الميزانية."), QStringLiteral("Budget (draft 2) agreed.")};
    }
    // The paragraphs are joined with single newlines, and each must come back as its own line, in
    // reading order.
    void transcriptParagraphsReadInTheirOwnDirection()
    {
        QFETCH(QStringList, paragraphs);
        const QString transcript = paragraphs.join(QLatin1Char('\n'));
        Screen s(MeetingNote({.transcript = transcript}));
        auto *preview = s.find<ClampedText>("transcriptPreview");
        QVERIFY(preview->isVisible());
        QCOMPARE(linesAsRead(preview, paragraphs), paragraphs);
        // The stored transcript is compared byte for byte, so no characters were inserted for
        // display.
        QCOMPARE(s.stored().transcript(), transcript);
    }

    // The title reads in its own direction, as on the card: an Arabic one keeps its words, the version
    // number and the Latin name in order, at the left of the page like every title.
    void titleReadsInItsOwnDirection_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("Arabic") << QStringLiteral("مراجعة إصدار iOS 2.5 للربع 3");
        QTest::newRow("Latin") << QStringLiteral("Budget (draft 2) agreed.");
    }
    // Reads back the title's painted runs and their positions.
    void titleReadsInItsOwnDirection()
    {
        QFETCH(QString, title);
        Screen s(MeetingNote({.transcript = QStringLiteral("t"), .title = title}));
        auto *label = s.find<WrappingLabel>("noteTitle");
        // Waits until layout has given the label a width before its painted text is read.
        QTRY_VERIFY(label->width() > 0);
        const auto placed = placedPaintedTexts(label);
        QCOMPARE(linesAsRead(placed, {title}), QStringList{title});
        // Finds the smallest x among the painted runs. Below 1 means the title starts at the
        // label's left edge, even when its text runs right to left.
        qreal left = 1e9;
        for (const auto &[drawn, at] : placed)
            left = std::min(left, at.x());
        QVERIFY2(left < 1, qPrintable(QString::number(left)));
        QCOMPARE(label->text(), title);
    }

    // A title too long for a line wraps inside the page, inside a word when it has no blanks, whole.
    void longTitleWrapsInsideThePage_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("no blanks") << QStringLiteral("Quarterly").repeated(12);
        QTest::newRow("link") << QStringLiteral("https://example.com/") + QStringLiteral("path/").repeated(20);
        QTest::newRow("words") << QStringLiteral("Weekly planning and review ").repeated(5).trimmed();
    }
    // Three shapes of long title: one unbroken word, a link, and ordinary words.
    void longTitleWrapsInsideThePage()
    {
        QFETCH(QString, title);
        Screen s(MeetingNote({.transcript = QStringLiteral("t"), .title = title}));
        auto *label = s.find<WrappingLabel>("noteTitle");
        QTRY_VERIFY(label->width() > 0);
        // The label's rectangle in screen coordinates. Its right edge must lie inside the screen's
        // width.
        const QRect place(label->mapTo(s.screen.get(), QPoint(0, 0)), label->size());
        QVERIFY2(place.right() < s.screen->width(), qPrintable(QString::number(place.right())));
        const QStringList lines = label->shownLines();
        // More than one line shows that it wrapped. Joining the lines with nothing between gives
        // the title back, so wrapping neither dropped nor added characters.
        QVERIFY(lines.size() > 1);
        QCOMPARE(lines.join(QString()), title);
        const QFontMetrics fm(label->font());
        // Each trimmed line fits in the label's content width, measured with the label's own font.
        for (const QString &line : lines)
            QVERIFY(fm.horizontalAdvance(line.trimmed()) <= label->contentsRect().width());
        // The label is at least as tall as it asks for at its width, so the last wrapped line is
        // not cut off.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
    }

    // Not starred: the outline, as on the card; starred: the filled amber star. A click leaves no focus on it.
    void starShowsOutlineUntilStarred()
    {
        // Compares icons by rendering both at 20×20 and comparing the images pixel for pixel.
        Screen s(MeetingNote({.transcript = QStringLiteral("t")}));
        auto *star = s.find<QToolButton>("detailStar");
        const auto image = [](const QIcon &icon) { return icon.pixmap(20, 20).toImage(); };
        const QColor muted = colors().textMuted;
        QCOMPARE(image(star->icon()), image(AppIcons::icon(QStringLiteral("star_outline"), muted, 20)));
        QTest::mouseClick(star, Qt::LeftButton);
        // The click saves through the store, so this polls until the stored note is starred. Only
        // then does it check the filled icon.
        QTRY_VERIFY(s.stored().starred());
        QTRY_COMPARE(image(star->icon()),
                     image(AppIcons::icon(QStringLiteral("star"), QColor::fromRgba(AppColors::amber400), 20)));
        QVERIFY(!star->hasFocus());
    }

    void showMoreShowsTheWholeTextInAViewOfBoundedHeight()
    {
        const QString line = QStringLiteral("<b>x</b> and more words on this line\n");
        // 400 lines, each carrying markup, make a transcript long enough to need Show more.
        Screen s(MeetingNote({.transcript = line.repeated(400)}));
        QVERIFY(!s.find<HighlightedTranscript>("transcriptFull")->isVisible());
        s.find<QToolButton>("showMore")->click();
        QVERIFY(s.find<HighlightedTranscript>("transcriptFull")->isVisible()
                && !s.find<ClampedText>("transcriptPreview")->isVisible());
        // The full view holds the whole text exactly, tags included.
        QCOMPARE(s.find<HighlightedTranscript>("transcriptFull")->view()->toPlainText(), line.repeated(400));
        // Hours of text scroll inside the view rather than stretching the page.
        QVERIFY(s.find<HighlightedTranscript>("transcriptFull")->height() <= s.screen->height() * 0.6);
        // A second click collapses the text back to the preview.
        s.find<QToolButton>("showMore")->click();
        QVERIFY(!s.find<HighlightedTranscript>("transcriptFull")->isVisible()
                && s.find<ClampedText>("transcriptPreview")->isVisible());
    }

    // Opening the search must not change how the transcript reads: the same font, the same distance
    // between lines and the same left edge as the preview, with the matches still marked.
    void transcriptKeepsItsLinesWhenSearchOpens()
    {
        // Twelve repeats give a paragraph that wraps onto more than two preview lines.
        const QString text
            = QStringLiteral("we agree on the budget for next quarter and who owns each item ").repeated(12);
        Screen s(MeetingNote({.transcript = text}));
        auto *preview = s.find<ClampedText>("transcriptPreview");
        QVERIFY(preview->isVisible() && preview->shownLines().size() > 2);
        // The preview's line distance in pixels and its left edge in screen coordinates. Both
        // search views must match these.
        const int step = preview->lineStep();
        const int left = preview->mapTo(s.screen.get(), QPoint()).x();
        // Failing QVERIFY and QCOMPARE calls inside this lambda return only from the lambda.
        const auto looksLikePreview = [&](HighlightedTranscript *shown) {
            QVERIFY(shown->isVisible());
            QTextEdit *view = shown->view();
            QCOMPARE(view->font(), preview->font());
            const QTextBlock block = view->document()->firstBlock();
            (void)view->document()->documentLayout()->blockBoundingRect(block); // laid out by now
            const QTextLayout *lines = block.layout();
            QVERIFY(lines->lineCount() > 2);
            // Line positions are fractional, so the gaps are rounded before they are compared to
            // the integer step.
            QCOMPARE(qRound(lines->lineAt(1).y() - lines->lineAt(0).y()), step);
            QCOMPARE(qRound(lines->lineAt(2).y() - lines->lineAt(1).y()), step);
            // The viewport's screen x plus the first line's x offset gives where the text starts
            // on screen.
            QCOMPARE(view->viewport()->mapTo(s.screen.get(), QPoint()).x() + qRound(lines->lineAt(0).x()), left);
        };

        s.panel()->toggleSearch();
        s.panel()->setSearchQuery(QStringLiteral("budget"));
        auto *found = s.find<HighlightedTranscript>("transcriptHighlighted");
        looksLikePreview(found);
        // A failure inside the lambda does not stop the test, so it is checked here before going
        // on.
        if (QTest::currentTestFailed())
            return;
        QTextCursor match(found->view()->document());
        // One past the start of the second match of "budget" lies inside that match, and its
        // characters must carry a background brush.
        match.setPosition(s.panel()->matches().at(1) + 1);
        QVERIFY(match.charFormat().background().style() != Qt::NoBrush);

        // Closed again, the whole transcript stays open in the reading view, which reads the same.
        s.panel()->toggleSearch();
        looksLikePreview(s.find<HighlightedTranscript>("transcriptFull"));
    }

    // At the narrowest window every part of the screen stays inside it, in every language: long labels
    // wrap, shrink or are cut with an ellipsis rather than widen the page.
    void nothingRunsPastTheRightEdge_data()
    {
        // One row per supported language code.
        QTest::addColumn<QString>("lang");
        for (const QString &lang : AppLocaleNotifier::supportedCodes())
            QTest::newRow(qPrintable(lang)) << lang;
    }
    void nothingRunsPastTheRightEdge()
    {
        QFETCH(QString, lang);
        DetailFixture fx;
        // The language is put under the UI language key in the in-memory keychain before the
        // locale provider is first read, so the provider loads it.
        fx.keychain.store->entries.insert(PrefKeys::appUiLanguage, lang);
        auto &locale = fx.container().read(appLocaleProvider);
        // Resets the global translation language when the test leaves, even after a failed check,
        // so later tests run in English.
        const auto restore = qScopeGuard([&] { AppTr::setCurrentLanguage(QStringLiteral("en")); });
        QTRY_COMPARE(locale.state(), lang);
        QCOMPARE(AppTr::currentLanguage(), lang);
        // A real WAV in the recordings folder gives the screen an audio block to lay out.
        const QString audio = fx.recording();
        ScriptedDetailUi ui;
        // The note fills as many parts as it can, with long labels, figures and punctuation.
        NoteDetailScreen screen(fx.container(),
                                fx.addNote(MeetingNote({
                                    .transcript = QStringLiteral("[00:00] Thanks for joining.\n[00:41] We agreed."),
                                    .title = QStringLiteral("Quarterly planning with the sales team"),
                                    .summary = QStringLiteral("Revenue grew; the team agreed on the next release."),
                                    .points = {{"decision", "Ship version 2.3.1 within 2-3 weeks"},
                                               {"action", "Dana sends the pricing draft by next Friday"},
                                               {"followup", "Check whether churn stays under 2.5%"},
                                               {"discussion", "Revenue rose 12.5% to $4.2 million"}},
                                    .participants = {"Dana", "Lee", "Sam"},
                                    .tags = {"planning", "sales"},
                                    .category = QStringLiteral("client-call"),
                                    .durationSeconds = 172.0,
                                    .localAudioPath = audio,
                                    .transcriptionMode = QStringLiteral("gemini"),
                                    .aiTier = QStringLiteral("Pro"),
                                })));
        screen.setUi(&ui);
        // 430 is the narrowest width checked here.
        screen.resize(430, 932);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Polls until the audio block shows, then waits briefly so the layout can settle before it
        // is measured.
        QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("audioBlock"))->isVisible());
        QTest::qWait(20);
        // A page that asks for more than the window gets it as a top-level widget: the window is the edge.
        QCOMPARE(screen.width(), 430);
        // Collects the descriptions of every widget whose right edge passes the screen's. The list
        // must be empty.
        const QStringList outside = widgetsPastRightEdge(&screen, &screen);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
    }

    // Rows that sit on either side of the Show more threshold.
    void showMoreThreshold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("more");
        // Five lines of 49 "a"s plus a newline give 250 characters, and a last line of 50 gives
        // 300 characters on 6 lines. That is no Show more, while 301 characters or a seventh line
        // need it.
        QTest::newRow("300 chars on 6 lines")
            << (QString(49, 'a') + QString("\n")).repeated(5) + QString(50, 'a') << false;
        QTest::newRow("301 chars") << QString(301, 'a') << true;
        QTest::newRow("7 lines") << QStringLiteral("a\nb\nc\nd\ne\nf\ng") << true;
        QTest::newRow("6 lines") << QStringLiteral("a\nb\nc\nd\ne\nf") << false;
    }
    void showMoreThreshold()
    {
        QFETCH(QString, text);
        QFETCH(bool, more);
        // The static check and the screen's Show more button must agree.
        QCOMPARE(NoteTranscriptPanel::needsShowMore(text), more);
        Screen s(MeetingNote({.transcript = text}));
        QCOMPARE(s.find<QToolButton>("showMore")->isVisible(), more);
    }

    void searchCountsAndWraps()
    {
        Screen s(MeetingNote({.transcript = QStringLiteral("aaaa")}));
        s.panel()->toggleSearch();
        // Opening the search also expands the transcript.
        QVERIFY(s.panel()->isSearchOpen() && s.panel()->isTranscriptExpanded());
        // A query of only blanks shows no counter.
        s.panel()->setSearchQuery(QStringLiteral("   "));
        QVERIFY(!s.find<QLabel>("searchCounter")->isVisible());
        s.panel()->setSearchQuery(QStringLiteral("aa"));
        // Matches may overlap: "aa" in "aaaa" is found at 0, 1 and 2, so the counter starts at 1 /
        // 3.
        QCOMPARE(s.panel()->matches(), (QList<int>{0, 1, 2}));
        QCOMPARE(s.find<QLabel>("searchCounter")->text(), QStringLiteral("1 / 3"));
        QStringList seen;
        // Three steps forward from the first match go to 2 and 3, then wrap to 1.
        for (int i = 0; i < 3; ++i) {
            s.find<QToolButton>("nextMatch")->click();
            seen << s.find<QLabel>("searchCounter")->text();
        }
        QCOMPARE(seen, (QStringList{"2 / 3", "3 / 3", "1 / 3"}));
        // Stepping back from the first match wraps to the last.
        s.find<QToolButton>("prevMatch")->click();
        QCOMPARE(s.find<QLabel>("searchCounter")->text(), QStringLiteral("3 / 3"));
        s.panel()->setSearchQuery(QStringLiteral("aaaa"));
        QCOMPARE(s.find<QLabel>("searchCounter")->text(), QStringLiteral("1 / 1"));
        // With a single match, the next button hides.
        QVERIFY(!s.find<QToolButton>("nextMatch")->isVisible());
        s.panel()->setSearchQuery(QStringLiteral("b"));
        QCOMPARE(s.find<QLabel>("searchCounter")->text(), QStringLiteral("No matches"));
        // Closing the search empties its field.
        s.panel()->toggleSearch();
        QVERIFY(s.find<QLineEdit>("transcriptSearchField")->text().isEmpty());
        QVERIFY(s.panel()->isTranscriptExpanded()); // stays open after the search closes
    }

    void steppingWraps()
    {
        // Steps wrap modulo the count. From 2 of 3, +1 gives 0; from 0, −1 gives 2; with no
        // matches the index stays 0.
        QCOMPARE(NoteTranscriptPanel::steppedMatch(2, +1, 3), 0);
        QCOMPARE(NoteTranscriptPanel::steppedMatch(0, -1, 3), 2);
        QCOMPARE(NoteTranscriptPanel::steppedMatch(0, -1, 0), 0);
    }

    void editorUndoRedoClearCancelSave()
    {
        Screen s(
            MeetingNote({.transcript = QStringLiteral("first words"), .title = QStringLiteral("T"), .tags = {"x"}}));
        // The file's bytes before any edit. Later checks use them to show that cancel leaves the
        // file untouched and that save changes only the transcript and its stamp.
        const QByteArray fileBefore = s.noteFile();

        // Type, Undo to the opening text, Redo again.
        s.panel()->startEdit();
        QPlainTextEdit *ed = s.find<QPlainTextEdit>("transcriptEditor");
        QVERIFY(ed->isVisible());
        ed->moveCursor(QTextCursor::End);
        QTest::keyClicks(ed, QStringLiteral(" more"));
        QCOMPARE(ed->toPlainText(), QStringLiteral("first words more"));
        // Undoes until the stack is empty, since typing may record several undo steps.
        while (ed->document()->isUndoAvailable())
            ed->undo();
        QCOMPARE(ed->toPlainText(), QStringLiteral("first words"));
        ed->redo();
        // Redo brings back at least part of what was typed.
        QVERIFY(ed->toPlainText() != QStringLiteral("first words"));

        // Clear, then Undo restores.
        s.panel()->confirmClearText();
        QTRY_COMPARE(ed->toPlainText(), QString());
        ed->undo();
        QVERIFY(ed->toPlainText().startsWith(QStringLiteral("first words")));

        // Clear, then Cancel leaves the file alone; a new edit cannot undo into the old one.
        s.panel()->confirmClearText();
        QTRY_COMPARE(ed->toPlainText(), QString());
        // Cancel writes nothing. The file still matches its first bytes.
        s.panel()->cancelEdit();
        QVERIFY(!s.panel()->isEditing());
        QCOMPARE(s.noteFile(), fileBefore);
        s.panel()->startEdit();
        // Restarting the edit begins a fresh undo history, so the earlier clear cannot be undone
        // into.
        QVERIFY(!ed->document()->isUndoAvailable());
        ed->undo();
        QCOMPARE(ed->toPlainText(), QStringLiteral("first words"));

        // Save changes the transcript and nothing else but the change stamp.
        ed->setPlainText(QStringLiteral("edited"));
        s.panel()->saveTranscript();
        QTRY_VERIFY(!s.panel()->isEditing());
        QJsonObject before = onlyNote(fileBefore);
        QJsonObject after = onlyNote(s.noteFile());
        QCOMPARE(after.value("transcript").toString(), QStringLiteral("edited"));
        // Removes the two keys allowed to differ. Every other key must match, so the save touched
        // nothing else.
        for (const char *k : {"transcript", "updated_date"}) {
            before.remove(QLatin1String(k));
            after.remove(QLatin1String(k));
        }
        QCOMPARE(after, before);
    }

    // The note's transcript changes (as a sync brings it) while text is being typed in the editor. The
    // editor keeps the typed text through the rebuild; Save asks before the other text is lost.
    void saveAfterTheNoteChangedUnderTheEditor_data()
    {
        QTest::addColumn<bool>("arrives");
        QTest::addColumn<bool>("types");
        QTest::addColumn<int>("answer"); // an EditConflictChoice, or -1 for a dismissed question
        QTest::addColumn<bool>("changesAgainWhileAsked");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("stillEditing");
        QTest::addColumn<int>("questions");
        const QString mine = QStringLiteral("first words mine!");
        const QString theirs = QStringLiteral("their words");
        // Keep both stores the typed text, a separator line, then the other text.
        const QString both = mine + QStringLiteral("\n\n——— Other version, saved meanwhile ———\n\n") + theirs;
        const int keepMine = int(EditConflictChoice::keepMine);
        const int takeTheirs = int(EditConflictChoice::takeTheirs);
        const int keepBoth = int(EditConflictChoice::keepBoth);
        // With nothing arriving, save asks nothing and stores the typed text.
        QTest::newRow("nothing came in") << false << true << keepMine << false << mine << false << 0;
        QTest::newRow("keep mine") << true << true << keepMine << false << mine << false << 1;
        QTest::newRow("take the new text") << true << true << takeTheirs << false << theirs << false << 1;
        QTest::newRow("keep both") << true << true << keepBoth << false << both << false << 1;
        // The text changes again while the question is open. Keep both then joins the newest
        // stored text, "third words", not the one that prompted the question.
        QTest::newRow("keep both with what is there once answered")
            << true << true << keepBoth << true
            << mine + QStringLiteral("\n\n——— Other version, saved meanwhile ———\n\nthird words") << false << 1;
        // Dismissing keeps the editor open with the typed text, while the store keeps the arrived
        // text.
        QTest::newRow("question dismissed") << true << true << -1 << false << theirs << true << 1;
        // With nothing typed, the arrived text stands and no question is asked.
        QTest::newRow("nothing typed") << true << false << keepMine << false << theirs << false << 0;
    }
    void saveAfterTheNoteChangedUnderTheEditor()
    {
        QFETCH(bool, arrives);
        QFETCH(bool, types);
        QFETCH(int, answer);
        QFETCH(bool, changesAgainWhileAsked);
        QFETCH(QString, stored);
        QFETCH(bool, stillEditing);
        QFETCH(int, questions);
        Screen s(MeetingNote({.transcript = QStringLiteral("first words"), .title = QStringLiteral("T")}));
        s.panel()->startEdit();
        QPlainTextEdit *ed = s.find<QPlainTextEdit>("transcriptEditor");
        ed->moveCursor(QTextCursor::End);
        // Typing is split around the arrival, so the editor must keep text typed both before and
        // after the rebuild.
        if (types)
            QTest::keyClicks(ed, QStringLiteral(" mine"));
        if (arrives)
            arrive(s.fx, s.id, QStringLiteral("their words"));
        if (types)
            QTest::keyClicks(ed, QStringLiteral("!"));
        QVERIFY(s.panel()->isEditing() && ed->isVisible());
        QCOMPARE(ed->toPlainText(), types ? QStringLiteral("first words mine!") : QStringLiteral("first words"));

        // The dismissed row leaves conflictChoice as it is, which is how that row plays out.
        if (answer >= 0)
            s.ui.conflictChoice = EditConflictChoice(answer);
        if (changesAgainWhileAsked)
            s.ui.beforeConflictAnswer = [&] { arrive(s.fx, s.id, QStringLiteral("third words")); };
        s.panel()->saveTranscript();
        QTRY_COMPARE(s.panel()->isEditing(), stillEditing);
        QCOMPARE(s.stored().transcript(), stored);
        QCOMPARE(s.ui.conflictQuestions, questions);
        // An editor still open must hold the typed text. A closed one shows the stored text in the
        // preview.
        if (stillEditing) {
            QCOMPARE(ed->toPlainText(), QStringLiteral("first words mine!"));
        } else {
            QCOMPARE(s.find<ClampedText>("transcriptPreview")->shownLines().join(QLatin1Char('\n')), stored);
        }
    }

    // Back, or Escape in the editor, with text typed asks first; unchanged text goes at once.
    void leavingWithUnsavedText_data()
    {
        QTest::addColumn<bool>("escape"); // else the Back control
        QTest::addColumn<bool>("types");
        QTest::addColumn<int>("answer"); // an UnsavedEditChoice
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<QString>("stored");
        const QString typed = QStringLiteral("first words typed");
        const QString original = QStringLiteral("first words");
        const int save = int(UnsavedEditChoice::save);
        const int discard = int(UnsavedEditChoice::discard);
        const int stay = int(UnsavedEditChoice::stay);
        // Back leaves the note; Escape in the editor only ends editing.
        for (const bool escape : {true, false}) {
            const char *how = escape ? "escape" : "back";
            const bool back = !escape;
            // With nothing typed, no question is asked and the answer is unused: Back leaves,
            // while Escape only ends editing.
            QTest::addRow("%s, nothing typed", how) << escape << false << stay << back << original;
            QTest::addRow("%s, save", how) << escape << true << save << back << typed;
            QTest::addRow("%s, discard", how) << escape << true << discard << back << original;
            // Stay never leaves, and the store keeps its original text.
            QTest::addRow("%s, stay", how) << escape << true << stay << false << original;
        }
    }
    void leavingWithUnsavedText()
    {
        QFETCH(bool, escape);
        QFETCH(bool, types);
        QFETCH(int, answer);
        QFETCH(bool, leaves);
        QFETCH(QString, stored);
        Stacked s(MeetingNote({.transcript = QStringLiteral("first words")}));
        s.panel()->startEdit();
        auto *ed = s.find<QPlainTextEdit>("transcriptEditor");
        // Starting the edit puts focus in the editor, which is where Escape is sent.
        QVERIFY(ed->hasFocus());
        ed->moveCursor(QTextCursor::End);
        if (types)
            QTest::keyClicks(ed, QStringLiteral(" typed"));
        s.ui.leaveChoice = UnsavedEditChoice(answer);
        if (escape)
            QTest::keyClick(ed, Qt::Key_Escape);
        else
            s.find<QToolButton>("detailBack")->click();
        QCOMPARE(s.ui.leaveQuestions, types ? 1 : 0);
        if (leaves) {
            // Leaving destroys the page and empties the stack.
            QTRY_VERIFY(!s.page);
            QCOMPARE(s.nav.depth(), 0);
        } else {
            // Only a typed edit answered with stay keeps the editor open. Every other answer ends
            // editing.
            const bool keepsEditing = types && UnsavedEditChoice(answer) == UnsavedEditChoice::stay;
            QTRY_COMPARE(s.panel()->isEditing(), keepsEditing);
            // A short wait lets any late pop happen before checking that the page is still on top.
            QTest::qWait(50);
            QCOMPARE(s.nav.top(), s.page.data());
            if (keepsEditing)
                QCOMPARE(ed->toPlainText(), QStringLiteral("first words typed"));
        }
        QCOMPARE(s.stored(), stored);
    }

    // Saving on the way out still asks when the note changed meanwhile; going back to the editor stays.
    void leavingSavesThroughTheChangedNoteQuestion()
    {
        Stacked s(MeetingNote({.transcript = QStringLiteral("first words")}));
        s.panel()->startEdit();
        auto *ed = s.find<QPlainTextEdit>("transcriptEditor");
        ed->moveCursor(QTextCursor::End);
        QTest::keyClicks(ed, QStringLiteral(" typed"));
        // The note changes under the editor before the user asks to leave.
        arrive(s.fx, s.id, QStringLiteral("their words"));
        s.ui.leaveChoice = UnsavedEditChoice::save;
        QTest::keyClick(ed, Qt::Key_Escape);
        // Saving on the way out runs into the changed-note question.
        QCOMPARE(s.ui.conflictQuestions, 1);
        QTest::qWait(50);
        // No conflict choice has been set yet, as in the dismissed row above. Nothing is saved,
        // and the page stays.
        QCOMPARE(s.nav.top(), s.page.data());
        QCOMPARE(s.stored(), QStringLiteral("their words"));

        // Answered with keep mine, Back saves the typed text and the page closes.
        s.ui.conflictChoice = EditConflictChoice::keepMine;
        s.find<QToolButton>("detailBack")->click();
        QTRY_VERIFY(!s.page);
        QCOMPARE(s.stored(), QStringLiteral("first words typed"));
    }

    // Escape in the search field closes the search and leaves the note open; the next Escape leaves.
    void escapeInTheSearchFieldClosesTheSearch()
    {
        Stacked s(MeetingNote({.transcript = QStringLiteral("alpha beta alpha")}));
        s.panel()->toggleSearch();
        auto *field = s.find<QLineEdit>("transcriptSearchField");
        QVERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("alpha"));
        QCOMPARE(s.panel()->matches().size(), 2);
        // The first Escape is handled by the search: it closes and its field empties.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!s.panel()->isSearchOpen());
        QVERIFY(field->text().isEmpty());
        QTest::qWait(50);
        QCOMPARE(s.nav.top(), s.page.data());
        // With focus on the page itself, the next Escape reaches the page and leaves it.
        s.page->setFocus();
        QTest::keyClick(s.page, Qt::Key_Escape);
        QTRY_VERIFY(!s.page);
    }

    void keyPointLevelsAndLock()
    {
        MeetingNote note({.transcript = QStringLiteral("t"), .points = points(QStringLiteral("action"), 7)});
        Screen s(note);
        // With seven action points, the level first shown lists 5 of 7.
        QCOMPARE(s.groupCount(QStringLiteral("action")), QStringLiteral("5/7"));
        // With the lock on, picking a level also makes it the default: level 0 shows 2/7 and sets
        // the default to 0.
        runTask(s.fx.container().read(detailLevelLockedProvider).set(true));
        s.keyPoints()->levelButton(0)->click();
        QCOMPARE(s.groupCount(QStringLiteral("action")), QStringLiteral("2/7"));
        QTRY_COMPARE(s.fx.container().read(defaultDetailLevelProvider).state(), 0);
        s.keyPoints()->levelButton(2)->click();
        // Level 2 shows all seven points, and the count then has no denominator.
        QCOMPARE(s.groupCount(QStringLiteral("action")), QStringLiteral("7"));
        QCOMPARE(s.keyPoints()->findChildren<QWidget *>(QStringLiteral("pointText")).size(), 7);

        // The checkbox shows the setting and switches it; switching it on keeps the level shown.
        QToolButton *lock = s.keyPoints()->lockBox();
        QVERIFY(lock->isChecked());
        lock->click();
        QTRY_VERIFY(!s.fx.container().read(detailLevelLockedProvider).state());
        QVERIFY(!lock->isChecked());
        // With the lock off, choosing level 1 leaves the default at 2.
        s.keyPoints()->levelButton(1)->click();
        QCOMPARE(s.fx.container().read(defaultDetailLevelProvider).state(), 2);
        lock->click();
        QTRY_VERIFY(s.fx.container().read(detailLevelLockedProvider).state());
        QVERIFY(lock->isChecked());
        // Locking again stores the level on screen, 1, as the default.
        QTRY_COMPARE(s.fx.container().read(defaultDetailLevelProvider).state(), 1);
    }

    void languageTabsAndVersions()
    {
        MeetingNote note(
            {.transcript = QStringLiteral("own"),
             .title = QStringLiteral("Own"),
             .tags = {"t"},
             .transcriptsByLang = OrderedMap<QString>{{QStringLiteral("en"), QStringLiteral("own")},
                                                      {QStringLiteral("fr"), QStringLiteral("propre")}},
             .variantsByLang = OrderedMap<NoteVariant>{
                 {QStringLiteral("fr"), NoteVariant{.transcript = "propre", .title = QStringLiteral("Propre")}}}});
        Screen s(note);
        // "en" is the source tab: it is marked and has no remove button. "fr" is a version that
        // can be removed.
        auto *tabs = s.find("languageTabs");
        QVERIFY(tabs->isVisible());
        auto *en = tabs->findChild<QWidget *>(QStringLiteral("langTab_en"));
        auto *fr = tabs->findChild<QWidget *>(QStringLiteral("langTab_fr"));
        QVERIFY(en->findChild<QLabel *>(QStringLiteral("sourceMark")));
        QVERIFY(!en->findChild<QToolButton *>(QStringLiteral("remove")));
        QVERIFY(fr->findChild<QToolButton *>(QStringLiteral("remove")));
        QVERIFY(s.find("tags")->findChild<QToolButton *>(QStringLiteral("removeTag")));

        // Selecting fr shows that version's title and transcript and the untranslated banner.
        fr->findChild<QToolButton *>(QStringLiteral("select"))->click();
        QCOMPARE(s.find<QLabel>("noteTitle")->text(), QStringLiteral("Propre"));
        QVERIFY(s.find("untranslatedBanner")->isVisible());
        QCOMPARE(s.find<ClampedText>("transcriptPreview")->text(), QStringLiteral("propre"));
        // Tags of a version cannot be removed.
        QVERIFY(s.find("tags")->findChild<QWidget *>(QStringLiteral("tagChip")));
        QVERIFY(!s.find("tags")->findChild<QToolButton *>(QStringLiteral("removeTag")));
        // Edit always opens the note's own transcript.
        s.panel()->startEdit();
        QCOMPARE(s.find<QPlainTextEdit>("transcriptEditor")->toPlainText(), QStringLiteral("own"));
    }

    void audioBlockFollowsTheRecording()
    {
        Screen s(MeetingNote({.transcript = QStringLiteral("t")}));
        // A note without a recording shows no audio block.
        QVERIFY(!s.find("audioBlock")->isVisible());
        const QString path = s.fx.recording();
        // Sets the recording path and reloads the notes provider, as an outside change would
        // arrive.
        MeetingNote::Changes c;
        c.localAudioPath = std::optional<QString>(path);
        s.fx.container().read(meetingNoteRepositoryProvider).upsert(s.stored().copyWith(c));
        s.fx.container().read(meetingNotesProvider).load();
        QVERIFY(s.find("audioBlock")->isVisible());
        AudioPlayerBar *bar = s.screen->findChild<AudioPlayerBar *>();
        QVERIFY(bar);
        // Waits until the bar reports that its fake player is no longer loading.
        QTRY_VERIFY(!bar->isLoading());
        // The speed setting changed elsewhere shows on the bar.
        runTask(s.fx.container().read(playbackSpeedProvider).cycle());
        QCOMPARE(bar->speedButton()->text(), QStringLiteral("1.25x"));
        // A change of the note keeps the same player.
        runTask(s.fx.container().read(meetingNotesProvider).toggleStar(s.id));
        QCOMPARE(s.screen->findChild<AudioPlayerBar *>(), bar);
        // Deleting the audio hides the block and removes the file from disk.
        s.find<QToolButton>("deleteAudio")->click();
        QTRY_VERIFY(!s.find("audioBlock")->isVisible());
        QVERIFY(!QFile::exists(path));
    }

    void processingStageMarksTheActionButtons()
    {
        Screen s(MeetingNote({.transcript = QStringLiteral("t"), .summary = QStringLiteral("s")}));
        // Marks the note as processing at the given stage, through the repository and a reload.
        auto set = [&](QString stage) {
            MeetingNote::Changes c;
            c.processing = true;
            c.processingStage = std::optional<QString>(stage);
            s.fx.container().read(meetingNoteRepositoryProvider).upsert(s.stored().copyWith(c));
            s.fx.container().read(meetingNotesProvider).load();
        };
        set(QStringLiteral("Queued — Re-analyzing"));
        QVERIFY(s.find<QPushButton>("reAnalyzeAction")->property("busy").toBool());
        QVERIFY(s.find<QPushButton>("translateAction")->property("dimmed").toBool());
        QVERIFY(s.find("processingRow")->isVisible());
        set(QStringLiteral("Saving result…"));
        QVERIFY(!s.find<QPushButton>("reAnalyzeAction")->property("busy").toBool());
        QVERIFY(!s.find<QPushButton>("translateAction")->property("dimmed").toBool());
    }

    void analysisCardOnlyForAnUnanalysedIdleNote()
    {
        // A note with only a transcript and not processing shows the analysis card. It hides once
        // processing starts.
        Screen s(MeetingNote({.transcript = QStringLiteral("words")}));
        QVERIFY(s.find("unlockAiCard")->isVisible());
        MeetingNote::Changes c;
        c.processing = true;
        s.fx.container().read(meetingNoteRepositoryProvider).upsert(s.stored().copyWith(c));
        s.fx.container().read(meetingNotesProvider).load();
        QVERIFY(!s.find("unlockAiCard")->isVisible());
    }

    // A click on a tag's name does nothing; only its close mark removes the tag, and only that tag.
    void onlyTheCloseMarkRemovesATag()
    {
        Screen s(MeetingNote({.transcript = QStringLiteral("t"), .tags = {"alpha", "beta"}}));
        QVERIFY(QTest::qWaitForWindowExposed(s.screen.get()));
        const auto chips = s.find("tags")->findChildren<QWidget *>(QStringLiteral("tagChip"));
        QCOMPARE(chips.size(), 2);
        QWidget *alpha = chips.first();
        QCOMPARE(alpha->property("tag").toString(), QStringLiteral("alpha"));
        auto *name = alpha->findChild<QLabel *>(QStringLiteral("tagText"));
        QCOMPARE(name->text(), QStringLiteral("alpha"));
        // A click on the tag's text and one near the chip's left edge must change nothing.
        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
        QTest::mouseClick(alpha, Qt::LeftButton, {}, QPoint(2, alpha->height() / 2));
        QTest::qWait(50);
        QCOMPARE(s.stored().tags(), (QStringList{"alpha", "beta"}));
        auto *mark = alpha->findChild<QToolButton *>(QStringLiteral("removeTag"));
        QCOMPARE(mark->accessibleName(), QStringLiteral("Remove"));
        // Only the close mark, named "Remove" for accessibility, removes its own tag.
        QTest::mouseClick(mark, Qt::LeftButton, {}, mark->rect().center());
        QTRY_COMPARE(s.stored().tags(), QStringList{"beta"});
    }

    // Where something runs, a turning spinner stands in the icon's place rather than a still mark.
    void busyControlsTurnASpinner()
    {
        Screen s(MeetingNote({.transcript = QStringLiteral("t"), .summary = QStringLiteral("s")}));
        // A control counts as spinning when it has an IconSpinner child that is turning.
        const auto spinning = [](QWidget *w) {
            auto *spinner = w->findChild<IconSpinner *>();
            return spinner && spinner->isSpinning();
        };
        auto setStage = [&](bool processing, QString stage) {
            MeetingNote::Changes c;
            c.processing = processing;
            c.processingStage = std::optional<QString>(stage);
            s.fx.container().read(meetingNoteRepositoryProvider).upsert(s.stored().copyWith(c));
            s.fx.container().read(meetingNotesProvider).load();
        };
        setStage(true, QStringLiteral("Re-analyzing…"));
        QVERIFY(spinning(s.find<QLabel>("processingIcon")));
        QVERIFY(spinning(s.find<QPushButton>("reAnalyzeAction")));
        // Only the flow that runs spins. Translate stays still during a re-analysis.
        QVERIFY(!spinning(s.find<QPushButton>("translateAction")));
        setStage(false, QString());
        QVERIFY(!spinning(s.find<QLabel>("processingIcon")));
        QVERIFY(!spinning(s.find<QPushButton>("reAnalyzeAction")));

        // The flows' busy flags, seen at the moment each one turns on (the screen redraws first).
        NoteDetailController *ctl = s.screen->controller();
        QStringList seen;
        const auto watch = connect(ctl, &NoteDetailController::stateChanged, this, [&] {
            if (ctl->isSaving())
                seen << QStringLiteral("save:") + (spinning(s.find<QToolButton>("saveTranscript")) ? "spins" : "still");
            if (ctl->isReTranscribing())
                seen << QStringLiteral("redo:") + (spinning(s.find<QToolButton>("reTranscribe")) ? "spins" : "still");
            if (ctl->isDeleting())
                seen << QStringLiteral("delete:") + (spinning(s.find<QToolButton>("detailDelete")) ? "spins" : "still");
        });
        s.panel()->startEdit();
        // Saving runs the save flow once; afterwards its control stops spinning.
        s.panel()->saveTranscript();
        QTRY_VERIFY(!ctl->isSaving());
        QVERIFY(!spinning(s.find<QToolButton>("saveTranscript")));

        MeetingNote::Changes c;
        c.localAudioPath = std::optional<QString>(s.fx.recording());
        s.fx.container().read(meetingNoteRepositoryProvider).upsert(s.stored().copyWith(c));
        s.fx.container().read(meetingNotesProvider).load();
        // Gives the note a recording, sets the transcription mode and stubs the services. AI
        // reports configured and on-device transcription returns "new", so re-transcription
        // completes in the test.
        runTask(s.fx.container().read(transcriptionModeProvider).set(TranscriptionMode::whisper));
        NoteDetailController::Services services;
        services.aiConfigured = [] { return true; };
        services.transcribeOnDevice = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("new"); };
        ctl->setServices(services);
        runTask(ctl->reTranscribe());
        QVERIFY(!spinning(s.find<QToolButton>("reTranscribe")));

        // Deletion comes last, since it removes the note the screen shows.
        runTask(ctl->deleteNote());
        // Disconnects before checking, so nothing is added to the list during the checks.
        disconnect(watch);
        QCOMPARE(seen.filter(QStringLiteral("still")), QStringList());
        QVERIFY(seen.contains(QStringLiteral("save:spins")));
        QVERIFY(seen.contains(QStringLiteral("redo:spins")));
        QVERIFY(seen.contains(QStringLiteral("delete:spins")));
    }

    // In the dark theme the analysis card's labels sit on the card's own fill, with no light box behind.
    void analysisCardLabelsOnTheCardsFill()
    {
        // Switches the global theme to dark, and the guard restores light when the test leaves.
        ThemeController::instance().setMode(ThemeMode::dark);
        const auto light = qScopeGuard([] { ThemeController::instance().setMode(ThemeMode::light); });
        Screen s(MeetingNote({.transcript = QStringLiteral("words")}));
        s.screen->setPalette(ThemeController::instance().current().palette()); // as the main window does
        QVERIFY(QTest::qWaitForWindowExposed(s.screen.get()));
        QWidget *card = s.find("unlockAiCard");
        QTRY_VERIFY(card->isVisible());
        const QImage shot = s.screen->grab().toImage();
        int checked = 0;
        for (QLabel *label : card->findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue;
            // Compares a point inside the label's top right corner with a point near the card's
            // right edge at the same height. Equal colours mean the label paints no fill of its
            // own.
            const QPoint corner = label->mapTo(s.screen.get(), QPoint(label->width() - 2, 0));
            const QPoint fill
                = card->mapTo(s.screen.get(), QPoint(card->width() - 6, label->mapTo(card, QPoint()).y()));
            QCOMPARE(shot.pixelColor(corner).name(), shot.pixelColor(fill).name());
            ++checked;
        }
        // The card must have two labels with text, so the loop really checked something.
        QCOMPARE(checked, 2);
    }

    void shareOpensTheExportSheet()
    {
        Screen s(MeetingNote({.transcript = QStringLiteral("t")}));
        s.find<QToolButton>("detailShare")->click();
        // The sheet is looked up under the window, where it opens.
        QTRY_VERIFY(s.screen->window()->findChild<NoteExportSheet *>());
        // A successful share opens the sheet without any snack message.
        QVERIFY(s.ui.snacks.isEmpty());
        // Dismissed so the sheet does not outlive the test.
        BottomSheet::of(s.screen->window()->findChild<NoteExportSheet *>())->dismiss();
    }
};

// QTEST_MAIN creates the application and runs every slot in turn. The moc include supplies the
// Q_OBJECT code for the class defined in this .cpp.
QTEST_MAIN(NoteDetailScreenTest)
#include "note_detail_screen_test.moc"
