/*
 * Qt Test cases that each build one capture control on its own, or call one of its static helpers,
 * and check its text, state, colours and signals or callbacks against fixed inputs. Each
 * data-driven case pairs a `*_data` slot, which adds rows, with a slot of the same name that
 * fetches the columns and runs once per row. Widgets are driven through their own setters, taps
 * and clicks or through synthetic mouse events, and emitted signals are counted with QSignalSpy.
 * The right-to-left case switches the app language through AppTr and restores it with a scope
 * guard, so the cases after it run in the earlier language.
 */
#include "core/l10n/app_tr.h"
#include "core/utils/unawaited.h"
#include "painted_text.h"
#include "presentation/capture/auto_stop_indicator.h"
#include "presentation/capture/cloud_ai_nudge.h"
#include "presentation/capture/end_session_button.h"
#include "presentation/capture/feature_spotlight_slide.h"
#include "presentation/capture/language_picker.h"
#include "presentation/capture/mode_selector.h"
#include "presentation/capture/notifications_shortcut_slide.h"
#include "presentation/capture/promo_carousel.h"
#include "presentation/capture/recording_language_sheet.h"
#include "presentation/capture/stats_slide.h"
#include "presentation/capture/whisper_download_banner.h"
#include "presentation/shared/kit/picker_option_row.h"
#include "presentation/shared/kit/themed_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace norvel;

// Registers StatsSlide::Range with the meta-type system so it can be a QTest column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(StatsSlide::Range)

class CaptureControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows trace a ten-second countdown: 3 s elapsed leaves 7 s and 9 s leaves 1 s, and from
    // 10 s on the button is ready and shows its final label. The number sits between U+2068 and
    // U+2069, as the button writes it.
    void endSessionButtonCountsDown_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 s") << 3 << false << "\u20687\u2069s until ready";
        QTest::newRow("9 s") << 9 << false << "\u20681\u2069s until ready";
        QTest::newRow("10 s") << 10 << true << "End Session & Save";
        QTest::newRow("11 s") << 11 << true << "End Session & Save";
    }
    void endSessionButtonCountsDown()
    {
        QFETCH(int, elapsed);
        QFETCH(bool, ready);
        QFETCH(QString, text);
        int presses = 0;
        // The callback only counts presses, so the click below shows whether the button passed it
        // on.
        EndSessionButton b([&] { ++presses; });
        b.resize(300, 56);
        b.setElapsedSeconds(elapsed);
        QCOMPARE(b.isReady(), ready);
        QCOMPARE(b.text(), text);
        // A click at the centre must reach the callback once the button is ready, and must be
        // swallowed before that, leaving presses at 0.
        QTest::mouseClick(&b, Qt::LeftButton, {}, b.rect().center());
        QCOMPARE(presses, ready ? 1 : 0);
    }

    // The sheet lists the 21 languages with exactly the current one marked; a row is announced and closes
    // it, the marked one too.
    void recordingLanguageSheetMarksAndAnnounces()
    {
        QWidget window;
        window.resize(430, 900);
        // The sheet the chip opens is looked up as a descendant of window, so the chip lives
        // inside it.
        auto *chip = new LanguagePicker(&window);
        chip->setLanguage(recordingLanguages().first());
        QList<RecordingLanguage> chosen;
        // The slot records each announcement and feeds the choice back into the chip, so in the
        // second round the chosen language is the marked one.
        connect(chip, &LanguagePicker::languageChosen, chip, [&](const RecordingLanguage &l) {
            chosen << l;
            chip->setLanguage(l);
        });
        window.show();
        QCOMPARE(chip->text(), QStringLiteral("Auto-detect"));
        // The same id twice: the first round picks a row that is not current, and the second picks
        // the row that has just become current. Both must be announced and both must close the
        // sheet.
        for (const QString &id : {QStringLiteral("ja_JP"), QStringLiteral("ja_JP")}) {
            // showPicker is not awaited, so QTRY_VERIFY polls until the sheet exists and is
            // visible.
            unawaited(chip->showPicker());
            RecordingLanguageSheet *sheet = nullptr;
            QTRY_VERIFY((sheet = window.findChild<RecordingLanguageSheet *>()) && sheet->isVisible());
            QCOMPARE(sheet->rows().size(), 21);
            QStringList marked;
            for (PickerOptionRow *row : sheet->rows())
                if (row->isCurrent())
                    marked << row->objectName();
            // Each row's objectName is a language id, so exactly one marked row whose name is the
            // chip's current id must be found.
            QCOMPARE(marked, QStringList{chip->language().id});
            PickerOptionRow *row = sheet->findChild<PickerOptionRow *>(id);
            QVERIFY(row);
            row->click();
            QCOMPARE(chosen.last().id, id);
            // The sheet must be gone, not merely hidden, before the next round, or findChild could
            // return the old one.
            QTRY_VERIFY(!window.findChild<RecordingLanguageSheet *>());
        }
        // Two announcements, although the second picked a language that was already current.
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chip->text(), QStringLiteral("Japanese"));
    }

    // With the 120 s limit set below, 85 % is 102 s. At 102 s, with 18 s left, there is no warning
    // yet, and at 103 s, with 17 s left, there is. At 120 s the text reads 0s, and at 121 s
    // nothing is shown but the warning stays on. A full minute is written as "2m 0s".
    void autoStopIndicatorWarnsAfterEightyFivePercent_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0 << true << false << "Auto-stop timer: \u20682m 0s\u2069";
        QTest::newRow("at 0.85") << 102 << true << false << "Auto-stop timer: \u206818s\u2069";
        QTest::newRow("past 0.85") << 103 << true << true << "Auto-stop timer: \u206817s\u2069";
        QTest::newRow("at the limit") << 120 << true << true << "Auto-stop timer: \u20680s\u2069";
        QTest::newRow("past the limit") << 121 << false << true << "";
    }
    void autoStopIndicatorWarnsAfterEightyFivePercent()
    {
        QFETCH(int, elapsed);
        QFETCH(bool, shows);
        QFETCH(bool, warning);
        QFETCH(QString, text);
        AutoStopIndicator a;
        a.setLimitSeconds(120);
        a.setElapsedSeconds(elapsed);
        QCOMPARE(a.showsAnything(), shows);
        QCOMPARE(a.isWarning(), warning);
        // The text is compared only while something shows; the row past the limit has no text to
        // check.
        if (shows)
            QCOMPARE(a.text(), text);
        // The bar colour depends on the warning flag alone, with one fixed colour for each state.
        QCOMPARE(a.barColor(), warning ? QColor::fromRgba(0xFFEF4444) : QColor(0xDC, 0x26, 0x26, 153));
    }

    // In Arabic a number or duration set into a sentence is drawn whole and where the sentence puts it:
    // the auto-stop countdown at the sentence's end (its left), the seconds before End Session at its start
    // (its right). "14m 49s" is never split across both ends of the line.
    void numbersStayWholeInRightToLeftSentences_data()
    {
        // With a 960 s limit, 71 s elapsed leaves 889 s, which is 14m 49s, and 903 s leaves 57s.
        // After 3 s the End Session countdown shows 7.
        QTest::addColumn<bool>("endSession");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QString>("number");
        QTest::newRow("auto-stop minutes and seconds") << false << 71 << "14m 49s";
        QTest::newRow("auto-stop seconds") << false << 903 << "57s";
        QTest::newRow("end session countdown") << true << 3 << "7";
    }
    void numbersStayWholeInRightToLeftSentences()
    {
        QFETCH(bool, endSession);
        QFETCH(int, elapsed);
        QFETCH(QString, number);
        // The current language is saved before switching to Arabic. The guard puts it back even
        // when a QCOMPARE returns early.
        const QString before = AppTr::currentLanguage();
        AppTr::setCurrentLanguage(QStringLiteral("ar"));
        const auto restore = qScopeGuard([&] { AppTr::setCurrentLanguage(before); });
        AutoStopIndicator autoStop;
        autoStop.setLimitSeconds(960);
        autoStop.setElapsedSeconds(elapsed);
        // The indicator is sized to its own hint height so its whole line of text is painted.
        autoStop.resize(400, autoStop.sizeHint().height());
        EndSessionButton button([] {});
        button.setElapsedSeconds(elapsed);
        button.resize(320, 56);
        QWidget *widget = endSession ? static_cast<QWidget *>(&button) : &autoStop;
        // As in the app, whose layout stays left to right in every language.
        widget->setLayoutDirection(Qt::LeftToRight);

        // The number's pieces (digits and Latin letters may come as runs of their own) lie side by side on
        // one side of every right-to-left piece, and read as the number from left to right.
        QList<std::pair<QString, QPointF>> placed = test::placedPaintedTexts(widget);
        // Sorting by x lets the loop read the painted pieces from left to right.
        std::sort(placed.begin(), placed.end(),
                  [](const auto &a, const auto &b) { return a.second.x() < b.second.x(); });
        QStringList drawn;
        QString numberRead;
        QList<qreal> numberXs, sentenceXs;
        for (const auto &[text, at] : placed) {
            drawn << text;
            // The U+2068 and U+2069 marks are stripped before the direction check. Pieces that are
            // right to left count as the sentence, and every other non-blank piece is joined in x
            // order into the number as read.
            const QString bare = QString(text).remove(QChar(0x2068)).remove(QChar(0x2069));
            if (bare.isRightToLeft()) {
                sentenceXs << at.x();
            } else if (!bare.trimmed().isEmpty()) {
                numberRead += bare;
                numberXs << at.x();
            }
        }
        const QString shown = drawn.join(QStringLiteral(" | "));
        QCOMPARE(numberRead.trimmed(), number);
        QVERIFY2(!sentenceXs.isEmpty(), qPrintable(shown));
        // For auto-stop every number piece must lie left of every sentence piece, and for End
        // Session right of them; the message lists all painted pieces.
        for (const qreal nx : std::as_const(numberXs))
            for (const qreal sx : std::as_const(sentenceXs))
                QVERIFY2(endSession ? nx > sx : nx < sx, qPrintable(shown));
    }

    // A declined cloud tab is struck through and explains itself instead of changing the mode.
    void declinedCloudTabOpensTheDialog()
    {
        // The mode callback records each mode that is actually applied, so a declined tap must add
        // nothing.
        QList<TranscriptionMode> chosen;
        QWidget window;
        auto *m = new ModeSelector([&](TranscriptionMode mode) { chosen << mode; }, &window);
        QSignalSpy settings(m, &ModeSelector::settingsRequested);
        m->resize(300, 36);
        window.show();
        QVERIFY(!m->consentDeclined());
        // The expected list shows that tab 1 selects gemini and tab 0 selects whisper.
        m->tapTab(1);
        m->tapTab(0);
        QCOMPARE(chosen, (QList<TranscriptionMode>{TranscriptionMode::gemini, TranscriptionMode::whisper}));

        m->setConsentDeclined(true);
        // The timer is armed before the tap, so it runs 100 ms later with the dialog up, even if
        // tapTab returns only after the dialog closes. It finds the visible ThemedDialog among all
        // widgets, checks its title and presses Open Settings.
        QTimer::singleShot(100, [] {
            ThemedDialog *dialog = nullptr;
            for (QWidget *w : QApplication::allWidgets()) {
                if (auto *d = qobject_cast<ThemedDialog *>(w); d && d->isVisible())
                    dialog = d;
            }
            QVERIFY(dialog);
            QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Cloud AI is declined"));
            for (auto *b : dialog->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("Open Settings"))
                    b->click();
            }
        });
        m->tapTab(1);
        // QTRY_COMPARE is used because settingsRequested is emitted only after the timer's click.
        QTRY_COMPARE(settings.size(), 1);
        QCOMPARE(chosen.size(), 2); // the mode did not change
    }

    // The link and the close button each raise only their own signal, and the counts of both are
    // checked after every click.
    void nudgeAnnouncesItsLinkAndItsClose()
    {
        CloudAiNudge n;
        QSignalSpy use(&n, &CloudAiNudge::useCloudAiRequested);
        QSignalSpy dismiss(&n, &CloudAiNudge::dismissRequested);
        n.resize(360, 120);
        n.show();
        QTest::mouseClick(n.actionLabel(), Qt::LeftButton);
        QCOMPARE(use.size(), 1);
        QCOMPARE(dismiss.size(), 0);
        n.closeButton()->click();
        QCOMPARE(dismiss.size(), 1);
        QCOMPARE(use.size(), 1);
    }

    // Traced with the entries below. The day range sees only today's 89 s note: 1 note, 89 s
    // rounds to 1 min. The week range adds the note that has only a recording date: 2 notes, 149 s
    // gives 2. The month range adds the note from early in the month: 3 notes, 179 s gives 3. The
    // 600 s note sitting exactly on the month start is not counted, so the start itself is
    // excluded. The undated 900 s note never counts.
    void statsCountNotesAfterTheRangeStart_data()
    {
        QTest::addColumn<StatsSlide::Range>("range");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("minutes");
        // Now: Wednesday 12 March 2025, 15:00.
        QTest::newRow("day") << StatsSlide::Range::day << 1 << 1; // 89 s
        QTest::newRow("week") << StatsSlide::Range::week << 2 << 2; // 149 s = 2.48 min
        QTest::newRow("month") << StatsSlide::Range::month << 3 << 3; // 179 s
    }
    void statsCountNotesAfterTheRangeStart()
    {
        QFETCH(StatsSlide::Range, range);
        QFETCH(int, count);
        QFETCH(int, minutes);
        const QDateTime now(QDate(2025, 3, 12), QTime(15, 0));
        const auto at
            = [](int day, int h) { return std::optional<QDateTime>(QDateTime(QDate(2025, 3, day), QTime(h, 0))); };
        // Each entry holds a first optional date, a second date that is used when the first is
        // empty (as the week row shows), and a length in seconds.
        const QList<StatsSlide::Entry> notes = {
            {at(12, 9), std::nullopt, 89.0}, // today
            {std::nullopt, at(6, 10), 60.0}, // this week, by its recording time
            {at(2, 10), std::nullopt, 30.0}, // this month
            {QDateTime(QDate(2025, 3, 1), QTime(0, 0)), std::nullopt, 600.0}, // exactly the month start
            {std::nullopt, std::nullopt, 900.0}, // no date: never counts
        };
        const StatsSlide::Figures f = StatsSlide::compute(notes, range, now);
        QCOMPARE(f.count, count);
        QCOMPARE(f.minutes, minutes);
    }

    // 90 s is 1.5 minutes and must give 2, so halves round up. An empty list gives 0 minutes.
    void statsMinutesRoundHalvesAwayFromZero()
    {
        const QDateTime now(QDate(2025, 3, 12), QTime(15, 0));
        const std::optional<QDateTime> today = QDateTime(QDate(2025, 3, 12), QTime(9, 0));
        QCOMPARE(StatsSlide::compute({{today, std::nullopt, 90.0}}, StatsSlide::Range::day, now).minutes, 2);
        QCOMPARE(StatsSlide::compute({}, StatsSlide::Range::day, now).minutes, 0);
    }

    // The range starts at month. Tapping a range pill changes only the range; a tap lower left,
    // away from the pills, raises libraryRequested.
    void statsPillChangesTheRangeOnly()
    {
        StatsSlide s(false);
        QSignalSpy library(&s, &StatsSlide::libraryRequested);
        s.resize(340, 150);
        QCOMPARE(s.range(), StatsSlide::Range::month);
        s.tap(s.pillRect(StatsSlide::Range::week).center());
        QCOMPARE(s.range(), StatsSlide::Range::week);
        QCOMPARE(library.size(), 0);
        s.tap(QPoint(40, 120));
        QCOMPARE(library.size(), 1);
    }

    // The carousel moves on by itself and can be swiped either way, also back from its first page.
    void carouselAdvancesAndSwipes()
    {
        // The carousel opens on startPage, which leaves room for a page before it, so the user can
        // swipe back from the first card shown.
        PromoCarousel carousel;
        carousel.resize(400, PromoCarousel::bandHeight + PromoCarousel::dotsHeight);
        carousel.show();
        QCOMPARE(carousel.currentPage(), PromoCarousel::startPage);
        // Card 1, the notice card, is at startPage, and the statistics card sits on the page
        // before it.
        QCOMPARE(PromoCarousel::cardIndexFor(carousel.currentPage()), 1); // the notice card first
        QVERIFY(qobject_cast<NotificationsShortcutSlide *>(carousel.cardAt(carousel.currentPage())));
        QVERIFY(qobject_cast<StatsSlide *>(carousel.cardAt(carousel.currentPage() - 1)));
        QCOMPARE(carousel.autoAdvanceTimer().interval(), 4000);
        carousel.autoAdvanceTimer().setInterval(700); // longer than the 600-ms slide
        QTRY_COMPARE(carousel.currentPage(), PromoCarousel::startPage + 1);
        // The timer is stopped so no further advance happens. position is fractional while a slide
        // animates and equals the page exactly once the slide has ended.
        carousel.autoAdvanceTimer().stop();
        QTRY_COMPARE(carousel.position(), double(PromoCarousel::startPage + 1));

        // Presses, makes five evenly spaced moves of dx in total, then releases. The move events
        // are built by hand so each one reports the held left button.
        const auto drag = [&](int dx) {
            const QPointF from(200, 60);
            QTest::mousePress(&carousel, Qt::LeftButton, {}, from.toPoint());
            for (int i = 1; i <= 5; ++i) {
                const QPointF at = from + QPointF(dx * i / 5.0, 0);
                QMouseEvent move(QEvent::MouseMove, at, carousel.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(&carousel, &move);
            }
            QTest::mouseRelease(&carousel, Qt::LeftButton, {}, (from + QPointF(dx, 0)).toPoint());
        };
        // A 200 px drag to the right goes back one page, from startPage + 1 to startPage. The
        // second drag reaches the page before startPage, which shows card 0, and the leftward drag
        // returns to startPage.
        drag(200);
        QTRY_COMPARE(carousel.position(), double(PromoCarousel::startPage));
        drag(200);
        QTRY_COMPARE(carousel.position(), double(PromoCarousel::startPage - 1));
        QCOMPARE(PromoCarousel::cardIndexFor(carousel.currentPage()), 0);
        drag(-200);
        QTRY_COMPARE(carousel.currentPage(), PromoCarousel::startPage);
    }

    // The percentage is cut off, not rounded: 0.427 shows 42 % and 0.999 shows 99 %, never 100 %.
    // A failed download ignores its progress.
    void whisperStatusText_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << int(WhisperDownloadState::notDownloaded) << 0.0
                                 << "Whisper model required (~142 MB)";
        QTest::newRow("42 %") << int(WhisperDownloadState::downloading) << 0.427
                              << "Downloading model... \u206842%\u2069";
        QTest::newRow("never 100 %") << int(WhisperDownloadState::downloading) << 0.999
                                     << "Downloading model... \u206899%\u2069";
        QTest::newRow("failed") << int(WhisperDownloadState::failed) << 0.3 << "Download failed";
    }
    void whisperStatusText()
    {
        QFETCH(int, state);
        QFETCH(double, progress);
        QFETCH(QString, text);
        // The status is built from the state, the progress and an optional error text, which is
        // empty here.
        QCOMPARE(WhisperDownloadBanner::statusText({WhisperDownloadState(state), progress, std::nullopt}), text);
    }

    // Shown without the model, the banner asks for the download once per showing; a failure waits for
    // Retry; with the model in place the card gives way to a small gap.
    void whisperBannerAsksOnceAndOffersRetry()
    {
        WhisperDownloadBanner banner;
        QSignalSpy asked(&banner, &WhisperDownloadBanner::downloadRequested);
        QCOMPARE(banner.text(), QStringLiteral("Whisper model required (~142 MB)"));
        banner.show();
        // Showing the banner without the model raises exactly one download request, with no click.
        QTRY_COMPARE(asked.size(), 1);
        banner.setStatus({WhisperDownloadState::failed, 0.3, QStringLiteral("refused")});
        QCOMPARE(banner.text(), QStringLiteral("Download failed"));
        QVERIFY(banner.retryButton()->isVisible());
        // Waiting 100 ms shows that a failure does not ask again until Retry is pressed.
        QTest::qWait(100);
        QCOMPARE(asked.size(), 1);
        banner.retryButton()->click();
        QCOMPARE(asked.size(), 2);

        // Once the model is downloaded, the card gives way to an 8 px gap.
        banner.setStatus({WhisperDownloadState::downloaded, 1.0, std::nullopt});
        QVERIFY(!banner.showsCard());
        QCOMPARE(banner.height(), 8);
        // Shown again with the model: nothing to ask.
        banner.hide();
        banner.show();
        QTest::qWait(50);
        QCOMPARE(asked.size(), 2);
    }

    // The expected indices fit a cycle by day of the year: the first day gives 0, the second gives
    // 1, the fifth and the last day of the year give 0 again.
    void tipOfTheDay_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("tip");
        QTest::newRow("1 January") << QDate(2025, 1, 1) << 0;
        QTest::newRow("2 January") << QDate(2025, 1, 2) << 1;
        QTest::newRow("5 January") << QDate(2025, 1, 5) << 0;
        QTest::newRow("31 December") << QDate(2025, 12, 31) << 0;
    }
    void tipOfTheDay()
    {
        QFETCH(QDate, date);
        QFETCH(int, tip);
        QCOMPARE(FeatureSpotlightSlide::tipIndexFor(QDateTime(date, QTime(12, 0))), tip);
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CaptureControlsTest)
#include "capture_controls_test.moc"
