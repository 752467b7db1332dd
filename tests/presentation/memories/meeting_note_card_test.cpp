/*
 * Tests MeetingNoteCard, the card that paints a MeetingNote itself, together with CardLayouter,
 * NoteCardText and TierChip. Most tests freeze Clock so that relative times stay stable. Each then
 * passes a note and two flags to setNote and sizes the card with heightForWidth. The second flag
 * is selection mode and the third is whether the card is selected, as the accessibility test
 * shows. The tests check text getters, controlRect geometry, rendered pixels, keyboard focus or
 * the accessibility tree. Tests that switch language or theme restore English and light through a
 * scope guard, and cleanup resets the Clock after every test.
 */
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "data/models/note_card_text.h"
#include "painted_text.h"
#include "presentation/memories/card_layouter.h"
#include "presentation/memories/meeting_note_card.h"
#include "presentation/memories/tier_chip.h"

#include <QAccessible>
#include <QGlyphRun>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextLayout>
#include <QtTest>

using namespace norvel;

namespace {

// Builds a point list with all decisions first and then all actions. Each decision carries
// "decision" and each action carries "action" as its first field.
QList<MeetingPoint> points(int decisions, int actions)
{
    QList<MeetingPoint> p;
    for (int i = 0; i < decisions; ++i)
        p.append({QStringLiteral("decision"), QStringLiteral("d")});
    for (int i = 0; i < actions; ++i)
        p.append({QStringLiteral("action"), QStringLiteral("a")});
    return p;
}

} // namespace

class MeetingNoteCardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function, so a clock override set in one test never reaches the next.
    void cleanup() { Clock::reset(); }

    void showsTheNotesTexts()
    {
        const qint64 now = Clock::nowUs();
        // Pins the clock to one instant, so a note recorded exactly three days earlier reads as "3
        // days ago".
        Clock::setOverride([now] { return now; });
        MeetingNoteCard card;
        card.setNote(MeetingNote({.id = "n1",
                                  .transcript = "t",
                                  .title = "<b>x</b>",
                                  .points = points(1, 3),
                                  .participants = {"Ann", "Bo", "Cy", "Di", "Ed"},
                                  .tags = {"design"},
                                  .category = "interview",
                                  .durationSeconds = 59.6,
                                  .recordedAt = DateTime::fromEpochUs(now - 3LL * 86400 * 1000000, false)}),
                     false, false);
        QCOMPARE(card.titleText(), QStringLiteral("<b>x</b>"));
        // Each count and its word sit inside U+2068/U+2069 directional isolates, joined by a
        // middle dot; a count of 1 takes the singular word.
        QCOMPARE(card.aiChipText(), QStringLiteral("\u20681 decision\u2069 \u00B7 \u20683 actions\u2069"));
        // The badges list actions before decisions, the reverse of the chip's order.
        QCOMPARE(card.badgeTexts(), (QStringList{"\u20683 actions\u2069", "\u20681 decision\u2069"}));
        // With five participants, the first two are named and the remaining three are folded into
        // "+3".
        QCOMPARE(card.participantsText(), QStringLiteral("Ann, Bo +3"));
        // 59.6 seconds rounds up to a whole minute and reads "1m 0s", not "59s".
        QCOMPARE(card.durationText(), QStringLiteral("1m 0s"));
        QCOMPARE(card.timeText(), QStringLiteral("3 days ago"));
        QCOMPARE(card.tagTexts(), QStringList{"design"});
        QCOMPARE(card.categoryText(), QStringLiteral("interview"));
        QVERIFY(card.findChildren<QLabel *>().isEmpty()); // painted as text: no label that could read markup
    }

    // The title is drawn as the literal text, from the left of its place in every script.
    void titleIsDrawnLiterallyFromTheLeft_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("markup") << QStringLiteral("<b>x</b>");
        QTest::newRow("right-to-left") << QStringLiteral("\u0627\u062C\u062A\u0645\u0627\u0639");
    }
    void titleIsDrawnLiterallyFromTheLeft()
    {
        QFETCH(QString, title);
        MeetingNoteCard card;
        card.setNote(MeetingNote({.id = "n1", .transcript = "t", .title = title}), false, false);
        card.resize(380, card.heightForWidth(380));
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        card.render(&image);
        const QRect place = card.controlRect(QStringLiteral("title"));
        QVERIFY(!place.isEmpty());
        // The background colour is sampled one pixel inside the title's top-right corner; the test
        // assumes no ink falls there.
        const QRgb ground = image.pixel(place.right() - 1, place.top());
        // left and right start crossed, so every ink pixel narrows them. If nothing is drawn, the
        // width at the check below is negative and the test fails.
        int left = place.right(), right = place.left();
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                if (image.pixel(x, y) != ground) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QFont face = card.font();
        // The expected width is measured in a 17 px DemiBold face; the test assumes the title is
        // drawn in that face.
        face.setPixelSize(17);
        face.setWeight(QFont::DemiBold);
        const int advance = QFontMetrics(face).horizontalAdvance(title);
        // Ink must start within 3 px of the title's left edge, for the right-to-left title as
        // well.
        QVERIFY2(left <= place.left() + 3,
                 qPrintable(QStringLiteral("ink from %1, place from %2").arg(left).arg(place.left())));
        // Ink at least 80% as wide as the whole string shows the markup was drawn as characters
        // and not rendered as a bold "x".
        QVERIFY2(right - left + 1 >= advance * 0.8,
                 qPrintable(QStringLiteral("ink %1 px, text %2 px").arg(right - left + 1).arg(advance)));
    }

    // A card drawn before a live switch of the UI language or the theme draws as a new card would after it:
    // its texts and colours, not the picture it kept.
    void liveSwitchDrawsAsANewCard_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::newRow("language") << QStringLiteral("de") << false;
        QTest::newRow("right-to-left language") << QStringLiteral("ar") << false;
        QTest::newRow("theme") << QStringLiteral("en") << true;
    }
    void liveSwitchDrawsAsANewCard()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        const qint64 now = Clock::nowUs();
        Clock::setOverride([now] { return now; });
        // The guard restores English and the light theme even when a failing QCOMPARE returns
        // early, so later rows start from the same state.
        const auto restore = qScopeGuard([] {
            AppTr::setCurrentLanguage(QStringLiteral("en"));
            ThemeController::instance().setMode(ThemeMode::light);
        });
        const MeetingNote note({.id = "n1",
                                .transcript = "t",
                                .title = "Weekly sync",
                                .summary = "Plans.",
                                .points = points(2, 2),
                                .tags = {"plan"},
                                .category = "standup",
                                .durationSeconds = 754,
                                .recordedAt = DateTime::fromEpochUs(now - 3600LL * 1000000, false),
                                .localOnly = true,
                                .transcriptionMode = "whisper"});
        MeetingNoteCard card;
        card.setNote(note, false, false);
        card.resize(380, card.heightForWidth(380));
        (void)card.grab(); // drawn and kept in English and light

        AppTr::setCurrentLanguage(language);
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
        MeetingNoteCard fresh;
        fresh.setNote(note, false, false);
        // The old card must measure the same height as a card built after the switch, so its
        // cached layout was rebuilt.
        QCOMPARE(card.heightForWidth(380), fresh.heightForWidth(380));
        fresh.resize(380, fresh.heightForWidth(380));
        // Both cards get the same size, so their grabbed images can be compared pixel by pixel.
        card.resize(fresh.size());
        QCOMPARE(card.shownTexts(), fresh.shownTexts());
        // QImage equality compares size, format and every pixel, so any kept text or colour fails
        // this check.
        QVERIFY(card.grab().toImage() == fresh.grab().toImage());
    }

    // In a right-to-left language each count of the chip sits beside its own word, laid out left to
    // right as the card lays out its texts.
    void chipKeepsEachCountBesideItsWord_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("ar") << QStringLiteral("ar");
        QTest::newRow("en") << QStringLiteral("en");
    }
    void chipKeepsEachCountBesideItsWord()
    {
        QFETCH(QString, language);
        AppTr::setCurrentLanguage(language);
        const auto restore = qScopeGuard([] { AppTr::setCurrentLanguage(QStringLiteral("en")); });
        // Builds the chip label for 2 decisions and 3 actions in the language just set.
        const QString chip = NoteCardText::aiChipLabel(2, 3);
        QFont font;
        font.setPixelSize(12);
        QTextLayout layout(chip, font);
        // AlignAbsolute keeps left alignment from being mirrored in a right-to-left paragraph, so
        // positions are measured on a fixed left-to-right axis.
        layout.setTextOption(QTextOption(Qt::AlignLeft | Qt::AlignAbsolute));
        layout.beginLayout();
        // A 10000 px line keeps the whole chip on one line, so all the gaps are horizontal.
        layout.createLine().setLineWidth(10000);
        layout.endLayout();
        // Where a run of the text shows, left and right.
        const auto span = [&](const QString &part) {
            const int from = chip.indexOf(part);
            QRectF r;
            // Joins the bounding boxes of every glyph run of the substring, since bidi reordering
            // can split it into several runs.
            for (const QGlyphRun &run : layout.glyphRuns(from, int(part.size())))
                r = r.united(run.boundingRect());
            return std::pair{r.left(), r.right()};
        };
        const auto gap = [](std::pair<qreal, qreal> a, std::pair<qreal, qreal> b) {
            // The gap is zero when the two extents overlap; otherwise it is the distance between
            // their nearer edges, whichever side each one is on.
            return std::max({0.0, b.first - a.second, a.first - b.second});
        };
        const auto two = span(QStringLiteral("2")), three = span(QStringLiteral("3"));
        const auto decisions = span(AppTr::t(QStringLiteral("decisions")));
        const auto actions = span(AppTr::t(QStringLiteral("actions")));
        // The tolerance is two space advances in the chip's 12 px font.
        const qreal blank = QFontMetricsF(font).horizontalAdvance(u' ') * 2;
        // Each count must lie within the tolerance of its own word and strictly nearer to it than
        // to the other word.
        QVERIFY2(
            gap(two, decisions) <= blank && gap(two, decisions) < gap(two, actions),
            qPrintable(
                QStringLiteral("2 to its word %1, to the other %2").arg(gap(two, decisions)).arg(gap(two, actions))));
        QVERIFY2(gap(three, actions) <= blank && gap(three, actions) < gap(three, decisions),
                 qPrintable(QStringLiteral("3 to its word %1, to the other %2")
                                .arg(gap(three, actions))
                                .arg(gap(three, decisions))));
    }

    // A summary or title in a right-to-left script reads from the right, its Latin words and numbers where
    // the sentence puts them and its full stop at its end, while the card keeps it at the left of its row;
    // a left-to-right text beside it keeps its own order.
    void textsReadInTheirOwnDirection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("full stop") << QStringLiteral("تم تسجيل جلسة صوتية.");
        QTest::newRow("Latin word") << QStringLiteral("شارك الملاحظات بصيغة PDF.");
        QTest::newRow("number") << QStringLiteral("ناقشنا 3 خيارات للميزانية.");
        QTest::newRow("left to right") << QStringLiteral("Budget (draft 2) agreed.");
    }
    void textsReadInTheirOwnDirection()
    {
        QFETCH(QString, text);
        const MeetingNote note({.id = "n1", .transcript = "t", .title = text, .summary = text});
        // Builds the pieces straight from the note at a 380 px width with the default font, with
        // no widget involved.
        const auto layout = CardLayouter::build(note, false, false, 380, 380, QFont());
        for (const QString name : {QStringLiteral("title"), QStringLiteral("summary")}) {
            const auto piece = std::find_if(layout.pieces.begin(), layout.pieces.end(),
                                            [&](const MeetingNoteCard::Piece &p) { return p.name == name; });
            QVERIFY(piece != layout.pieces.end());
            // Drawn as the card draws it, onto a left-to-right page.
            const auto placed = test::placedTextsPaintedBy(QSize(380, 200), Qt::LeftToRight, [&](QPainter &p) {
                p.setFont(piece->font);
                p.drawStaticText(QPointF(0, 0), piece->shaped);
            });
            // The painted fragments, read back in order, must give the original text as one line.
            QCOMPARE(test::linesAsRead(placed, {text}), QStringList{text});
            // Starts far to the right, so any drawn fragment that is not blank moves it left;
            // fragments holding only isolates or spaces are skipped.
            qreal left = 1e9;
            for (const auto &[drawn, at] : placed)
                if (!test::withoutIsolates(drawn).trimmed().isEmpty())
                    left = std::min(left, at.x());
            // Below 1 px means the text starts at the left edge of its row, even when it is
            // right-to-left.
            QVERIFY2(left < 1, qPrintable(name + QStringLiteral(" starts at %1").arg(left)));
        }
    }

    // A summary shows its first two lines whole and nothing of a third, in every script: each line is as
    // tall as the faces drawn in it, and the face Arabic falls back to has taller lines.
    void summaryShowsTwoWholeLines_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::newRow("Arabic") << QStringLiteral("يبدأ الاجتماع الأسبوعي الساعة العاشرة بتوقيت الرياض (UTC+3).");
        QTest::newRow("Latin") << QStringLiteral("The weekly meeting starts at ten, Riyadh time (UTC+3).");
    }
    void summaryShowsTwoWholeLines()
    {
        QFETCH(QString, sentence);
        // Four copies of the sentence make sure the summary runs past two lines at the card's
        // width.
        const QString summary = QStringList(4, sentence).join(QLatin1Char(' '));
        const auto summaryOf = [](const QString &text) {
            const MeetingNote note({.id = "n1", .transcript = "t", .title = "T", .summary = text});
            const auto layout = CardLayouter::build(note, false, false, 380, 380, QFont());
            for (const MeetingNoteCard::Piece &p : layout.pieces)
                if (p.name == QLatin1String("summary"))
                    return p;
            // If no summary piece exists, a default Piece with an empty rect makes the height
            // check below fail.
            return MeetingNoteCard::Piece();
        };
        const MeetingNoteCard::Piece whole = summaryOf(summary);
        QVERIFY(whole.rect.height() > 0);
        // The words the card's width puts on the first two lines, as a summary of their own.
        QTextLayout lines(whole.shaped.text(), whole.font);
        lines.setTextOption(whole.shaped.textOption());
        lines.beginLayout();
        int end = 0;
        for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
            line.setLineWidth(whole.rect.width());
            if (line.lineNumber() < 2)
                end = line.textStart() + line.textLength();
        }
        // A third line must exist; otherwise the summary is never cut and the test would prove
        // nothing.
        QVERIFY2(lines.lineCount() > 2, "the summary fits on two lines");
        lines.endLayout();
        // The first two lines, with isolate marks removed and trimmed, become a summary of their
        // own.
        const QString firstTwo = test::withoutIsolates(whole.shaped.text().left(end)).trimmed();
        const MeetingNoteCard::Piece two = summaryOf(firstTwo);
        // The two-line summary's rect must be tall enough for its shaped text, so no part of those
        // lines is clipped.
        QVERIFY2(two.rect.height() >= two.shaped.size().height(),
                 qPrintable(
                     QStringLiteral("two lines %1 high in %2").arg(two.shaped.size().height()).arg(two.rect.height())));
        // The long summary gets exactly the height of its first two lines: nothing of a third line
        // shows, and nothing of the second is lost.
        QCOMPARE(whole.rect.height(), two.rect.height());
    }

    void processingNoteShowsStageAndHidesChipAndTags()
    {
        MeetingNoteCard card;
        card.setNote(MeetingNote({.transcript = "t",
                                  .points = points(1, 1),
                                  .tags = {"a"},
                                  .processing = true,
                                  .processingProgress = 0.4}),
                     false, false);
        // A processing note shows its stage text; progress 0.4 reads back as 400, on a scale of
        // 1000.
        QCOMPARE(card.stageText(), QStringLiteral("Processing..."));
        QCOMPARE(card.progressValue(), 400);
        QVERIFY(card.aiChipText().isEmpty());
        QVERIFY(card.tagTexts().isEmpty());
        // The chip and tags are hidden, but the one-decision and one-action badges still show.
        QCOMPARE(card.badgeTexts().size(), 2);
        QVERIFY(card.controlRect("cancelProcessing").isNull()); // no id, no cancel
        QCOMPARE(card.timeText(), QString()); // no dates
    }

    // A failed job's reason shows whole, wrapped beside its icon: its last words say what to do next.
    void failureReasonShowsWhole()
    {
        MeetingNoteCard card;
        const QString reason = QStringLiteral("Transcription failed: the on-device model is not downloaded. "
                                              "Download it on the Record tab, then tap Redo transcript");
        card.setNote(MeetingNote({.id = "n1", .transcript = "t", .title = "T", .processingStage = reason}), false,
                     false);
        card.resize(380, card.heightForWidth(380));
        QCOMPARE(card.stageText(), reason);
        const QRect stage = card.controlRect(QStringLiteral("stage"));
        QVERIFY(stage.left() > 0 && stage.right() < card.width());
        QFont small = card.font();
        small.setPixelSize(12);
        const QFontMetrics fm(small);
        // The height the reason needs when wrapped at the stage's width in a 12 px face;
        // TextWrapAnywhere also lets words be broken.
        const int needed
            = fm.boundingRect(QRect(0, 0, stage.width(), 10000), Qt::TextWordWrap | Qt::TextWrapAnywhere, reason)
                  .height();
        // One pixel of slack for rounding. needed must span at least two lines, so the reason
        // really wraps.
        QVERIFY2(stage.height() >= needed - 1 && needed >= 2 * fm.height(),
                 qPrintable(QStringLiteral("%1 px shown, %2 needed").arg(stage.height()).arg(needed)));
        // The card reaches below the stage, so the last line is not cut off by the card's edge.
        QVERIFY(card.height() > stage.bottom());
    }

    void selectionModeSwapsTogglesForTheMark()
    {
        MeetingNoteCard card;
        const MeetingNote n({.id = "n", .transcript = "t", .pinned = true});
        card.setNote(n, false, false);
        // Outside selection mode, a pinned note shows both the pin toggle and the pinned mark.
        QVERIFY(!card.controlRect("pinToggle").isNull() && !card.controlRect("pinnedMark").isNull());
        card.setNote(n, true, true);
        QVERIFY(card.controlRect("pinToggle").isNull() && card.controlRect("starToggle").isNull());
        QVERIFY(!card.controlRect("selectionMark").isNull());
        const int builds = card.buildCount();
        card.setNote(n, true, true); // the same value: nothing rebuilt
        // Passing an equal note and flags again leaves buildCount unchanged.
        QCOMPARE(card.buildCount(), builds);
    }

    // The card changes nothing itself: a press on a tag's close mark or on cancel hands the tag or the
    // press back, and is no tap.
    void removeTagAndCancelHandThePressBack()
    {
        MeetingNoteCard card;
        int taps = 0;
        int cancels = 0;
        QStringList removed;
        card.onTap = [&] { ++taps; };
        card.onCancelProcessing = [&] { ++cancels; };
        card.onRemoveTag = [&](const QString &tag) { removed << tag; };
        // The duplicate "a" shows that tags are picked by position: index 1 is "b".
        card.setNote(MeetingNote({.id = "n", .transcript = "t", .tags = {"a", "b", "a"}}), false, false);
        card.resize(380, card.heightForWidth(380));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // The extra argument picks which tag's close mark, counting from 0.
        QTest::mouseClick(&card, Qt::LeftButton, {}, card.controlRect("removeTag", 1).center());
        QCOMPARE(removed, QStringList{"b"});

        card.setNote(MeetingNote({.id = "n", .transcript = "t", .processing = true}), false, false);
        card.resize(380, card.heightForWidth(380));
        QVERIFY(!card.controlRect("cancelProcessing").isNull());
        QTest::mouseClick(&card, Qt::LeftButton, {}, card.controlRect("cancelProcessing").center());
        QCOMPARE(cancels, 1);
        // Neither press counts as a tap on the card.
        QCOMPARE(taps, 0);
    }

    // The card paints its toggles, so it walks them itself: Tab goes control by control before it
    // leaves the card, Space presses the one it is on, Backtab comes back in at the last control.
    void keyboardReachesTheToggles()
    {
        QWidget window;
        auto *before = new QPushButton(QStringLiteral("before"), &window);
        auto *card = new MeetingNoteCard(&window);
        // The widgets are created in this order, which is also their tab order: before, card,
        // after.
        auto *after = new QPushButton(QStringLiteral("after"), &window);
        before->setGeometry(0, 0, 80, 30);
        card->setNote(MeetingNote({.id = "n", .transcript = "t"}), false, false);
        card->setGeometry(0, 40, 380, card->heightForWidth(380));
        after->setGeometry(0, 400, 80, 30);
        int pins = 0;
        int stars = 0;
        int taps = 0;
        card->onPinToggle = [&] { ++pins; };
        card->onStarToggle = [&] { ++stars; };
        card->onTap = [&] { ++taps; };
        window.resize(400, 440);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        card->setFocus(Qt::TabFocusReason);
        // Tab focus lands on the card itself, with no control focused.
        QCOMPARE(card->focusedControl(), QString());
        // Space with no control focused taps the card.
        QTest::keyClick(card, Qt::Key_Space);
        QCOMPARE(taps, 1);
        QStringList walked;
        // The loop is capped at 10, so a card that never lets go of focus fails the check instead
        // of hanging.
        for (int i = 0; i < 10 && card->hasFocus(); ++i) {
            QTest::keyClick(card, Qt::Key_Tab);
            if (card->hasFocus())
                walked << card->focusedControl();
        }
        // A note with no tags has exactly these two controls on the Tab path.
        QCOMPARE(walked, (QStringList{"pinToggle", "starToggle"}));
        QVERIFY(after->hasFocus());

        QTest::keyClick(after, Qt::Key_Backtab);
        QVERIFY(card->hasFocus());
        // Backtab from the next widget enters the card at its last control, not at the card
        // itself.
        QCOMPARE(card->focusedControl(), QStringLiteral("starToggle"));
        QTest::keyClick(card, Qt::Key_Space);
        QCOMPARE(stars, 1);
        QTest::keyClick(card, Qt::Key_Backtab);
        QTest::keyClick(card, Qt::Key_Backtab);
        // Three Backtabs step from star to pin, then to the card itself, then out to the widget
        // before.
        QTest::keyClick(card, Qt::Key_Backtab);
        QVERIFY(before->hasFocus());
        QCOMPARE(pins, 0);
        // Neither Tab nor Backtab pressed any toggle, and the tap count is still the one from the
        // first Space.
        QCOMPARE(taps, 1);
    }

    // The card paints its controls, so it tells assistive technology about them itself.
    void accessibilityNamesTheCardAndEachControl()
    {
        MeetingNoteCard card;
        int stars = 0;
        int pins = 0;
        card.onStarToggle = [&] { ++stars; };
        card.onPinToggle = [&] { ++pins; };
        card.resize(380, 200);
        MeetingNote n({.id = "n", .transcript = "t", .title = "Budget review", .tags = {"q3"}});
        card.setNote(n, false, false);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&card);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Button);
        // The card's accessible name is the note's title.
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Budget review"));
        QVERIFY(!a->state().selectable);
        const auto names = [&] {
            QStringList out;
            for (int i = 0; i < a->childCount(); ++i)
                out << a->child(i)->text(QAccessible::Name) + (a->child(i)->state().checked ? "*" : "");
            return out;
        };
        // One child per toggle, then one "Remove" child per tag; a trailing "*" marks a checked
        // child.
        QCOMPARE(names(), (QStringList{"Pin to top", "Star this note", "Remove"}));
        // Each remove child names its tag in its description.
        QCOMPARE(a->child(2)->text(QAccessible::Description), QStringLiteral("q3"));
        QCOMPARE(a->child(1)->role(), QAccessible::Button);
        QVERIFY(a->child(1)->state().checkable);
        QCOMPARE(a->indexOfChild(a->child(1)), 1);
        const QRect star = card.controlRect("starToggle");
        // Child rects are in global screen coordinates.
        QCOMPARE(a->child(1)->rect(), QRect(card.mapToGlobal(star.topLeft()), star.size()));
        // childAt also takes global coordinates and returns the child under that point.
        QCOMPARE(a->childAt(a->child(1)->rect().center().x(), a->child(1)->rect().center().y()), a->child(1));
        // The press action fires only the star callback.
        a->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(stars, 1);
        QCOMPARE(pins, 0);

        n = MeetingNote({.id = "n", .transcript = "t", .starred = true, .pinned = true});
        card.setNote(n, false, false);
        // A note with no title is named "Untitled Meeting".
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Untitled Meeting"));
        // Once pinned and starred, the toggles switch to their undo labels and report checked.
        QCOMPARE(names(), (QStringList{"Unpin*", "Remove star*"}));

        card.setNote(n, true, true); // selection mode: the toggles are gone
        // Selection mode drops every control child.
        QCOMPARE(a->childCount(), 0);
        QVERIFY(a->state().selectable && a->state().selected);
        card.setNote(n, true, false);
        // The third setNote flag controls only the selected state.
        QVERIFY(a->state().selectable && !a->state().selected);
    }

    // A title with no blanks wraps inside the card instead of running past its edge.
    void titleWithoutBlanksWraps()
    {
        MeetingNoteCard card;
        // 300 'W' characters give no blank to break at.
        card.setNote(MeetingNote({.id = "n", .transcript = "t", .title = QString(300, QLatin1Char('W'))}), false,
                     false);
        card.resize(380, card.heightForWidth(380));
        const QRect title = card.controlRect(QStringLiteral("title"));
        QVERIFY(title.right() < card.width());
        // More than five line heights shows the title wrapped across many lines.
        QVERIFY2(title.height() > 5 * QFontMetrics(card.font()).height(), qPrintable(QString::number(title.height())));
    }

    void tierChipDrawsOnlyKnownTiers()
    {
        QVERIFY(TierChip(QStringLiteral("Lite")).isEmpty());
        // "Lite" with a capital letter gives an empty chip of zero size, while the lower-case
        // "lite" below gets a label.
        QCOMPARE(TierChip(QStringLiteral("Lite")).sizeHint(), QSize(0, 0));
        QVERIFY(TierChip(QString()).isEmpty());
        QCOMPARE(TierChip(QStringLiteral("lite")).label(), QStringLiteral("Norvelo Lite"));
        // "byo" is also a known tier and gets a chip with a real width.
        QVERIFY(TierChip(QStringLiteral("byo")).sizeHint().width() > 0);
    }
};

QTEST_MAIN(MeetingNoteCardTest)
#include "meeting_note_card_test.moc"
