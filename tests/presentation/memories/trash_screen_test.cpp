/*
 * Tests the trash page and its note cards, using a frozen clock, LibraryFixture libraries and real
 * widgets shown on screen. Card tests cover the title fallback, the relative deletion time, the
 * ellipses on cut text and the button colours. Page tests cover the Empty trash button, the empty
 * state, the top bar in several languages, the centred column and how fast a permanently deleted
 * card goes. Tests that change the clock, language or theme put it back afterwards, so one test
 * cannot affect the next.
 */
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "coro_test.h"
#include "library_fixture.h"
#include "presentation/memories/trash_controller.h"
#include "presentation/memories/trash_note_card.h"
#include "presentation/memories/trash_screen.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// A note trashed five minutes ago, with title "T" unless one is given and no summary by default.
MeetingNote trashed(const QString &id, std::optional<QString> title = QStringLiteral("T"),
                    std::optional<QString> summary = std::nullopt)
{
    return MeetingNote(
        {.id = id, .transcript = QStringLiteral("t"), .title = title, .summary = summary, .deletedAt = minutesAgo(5)});
}

} // namespace

class TrashScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Drops the clock override set by the card-time rows.
    void cleanup() { Clock::reset(); }

    // `secondsAgo` of -1 means the note has no deletion time, and the time text is then empty. An
    // empty title falls back like a missing one.
    void cardShowsTitleAndTimeSinceTrashed_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("time");
        QTest::newRow("titled, just now") << std::optional<QString>("Plan") << 30LL << "Plan"
                                          << "a moment ago";
        QTest::newRow("no title") << std::optional<QString>() << 3LL * 86400 << "Untitled Meeting"
                                  << "3 days ago";
        QTest::newRow("empty title") << std::optional<QString>("") << 3LL * 3600 << "Untitled Meeting"
                                     << "3 hours ago";
        QTest::newRow("no deletion time") << std::optional<QString>("Plan") << -1LL << "Plan"
                                          << "";
    }
    void cardShowsTitleAndTimeSinceTrashed()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, shownTitle);
        QFETCH(QString, time);
        // Freezes the clock at one instant, so the elapsed time the card sees is exactly
        // `secondsAgo`.
        const qint64 now = Clock::nowUs();
        Clock::setOverride([now] { return now; });
        std::optional<DateTime> deletedAt;
        if (secondsAgo >= 0)
            deletedAt = DateTime::fromEpochUs(now - secondsAgo * 1000000, false);
        TrashNoteCard card(MeetingNote({.id = "n", .transcript = "t", .title = title, .deletedAt = deletedAt}));
        QCOMPARE(card.titleText(), shownTitle);
        QCOMPARE(card.timeText(), time);
        // No summary was given, so none is shown.
        QVERIFY(card.shownSummary().isEmpty());
    }

    // A title cut at one line and a summary cut at two end in an ellipsis.
    void longTextsEndInAnEllipsis()
    {
        // Twelve copies of the phrase are far more than one line of title or two lines of summary
        // can hold at 320 px.
        const QString words = QStringLiteral("budget review with the regional leads ").repeated(12);
        TrashNoteCard card(MeetingNote({.id = "n", .transcript = "t", .title = words, .summary = words}));
        card.resize(320, 200);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QStringList title = card.shownTitle();
        QCOMPARE(title.size(), 1);
        // U+2026 is the single-character horizontal ellipsis.
        QVERIFY2(title.first().endsWith(QChar(0x2026)), qPrintable(title.first()));
        const QStringList summary = card.shownSummary();
        QCOMPARE(summary.size(), 2);
        // Only the last shown line of a cut summary ends in the ellipsis, and the first line is a
        // plain break.
        QVERIFY2(!summary.first().endsWith(QChar(0x2026)), qPrintable(summary.first()));
        QVERIFY2(summary.last().endsWith(QChar(0x2026)), qPrintable(summary.last()));
    }

    void emptyTrashShowsOnlyWhileTheTrashHasNotes()
    {
        LibraryFixture lib({trashed("a")});
        TrashScreen screen(*lib.container);
        screen.resize(400, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.cards().size(), 1);
        QVERIFY(screen.emptyTrashButton()->isVisible());
        QVERIFY(!screen.showsEmptyState());
        // Restoring the only card leaves the trash empty.
        screen.cards().first()->restoreButton()->click();
        QTRY_VERIFY(screen.showsEmptyState());
        // The button hides together with the last card.
        QVERIFY(!screen.emptyTrashButton()->isVisible());
        QVERIFY(lib.note("a") && !lib.note("a")->deletedAt());
    }

    // Back and Empty trash show whole in every language, and the title stays centred between them.
    void topBarTextsShowWhole_data()
    {
        QTest::addColumn<QString>("lang");
        // A spread of lengths and scripts, including right-to-left Arabic.
        for (const char *lang : {"en", "ar", "de", "ru", "ja"})
            QTest::newRow(lang) << QString::fromLatin1(lang);
    }
    void topBarTextsShowWhole()
    {
        QFETCH(QString, lang);
        AppTr::setCurrentLanguage(lang);
        // Puts English back even when a check fails and returns early.
        const auto english = qScopeGuard([] { AppTr::setCurrentLanguage(QStringLiteral("en")); });
        LibraryFixture lib({trashed("a")});
        TrashScreen screen(*lib.container);
        screen.resize(430, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        for (QPushButton *b : {screen.backButton(), screen.emptyTrashButton()})
            QVERIFY2(b->width() >= b->sizeHint().width(),
                     qPrintable(
                         QStringLiteral("%1: %2 of %3 px").arg(b->text()).arg(b->width()).arg(b->sizeHint().width())));
        auto *title = screen.findChild<QLabel *>(QStringLiteral("title"));
        const int titleCentre = title->mapTo(&screen, title->rect().center()).x();
        // The title's centre may stray at most 8 px from the middle of the screen.
        QVERIFY(qAbs(titleCentre - screen.width() / 2) <= 8);
    }

    // On a wide window the list keeps to the centred column of the other pages.
    void wideWindowKeepsTheCentredColumn()
    {
        LibraryFixture lib({trashed("a")});
        TrashScreen screen(*lib.container);
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        TrashNoteCard *card = screen.cards().first();
        const QRect place(card->mapTo(&screen, QPoint(0, 0)), card->size());
        // At 1280 px the card is held to 900 px or less and centred within 2 px.
        QVERIFY2(place.width() <= 900, qPrintable(QString::number(place.width())));
        QVERIFY(qAbs(place.center().x() - screen.width() / 2) <= 2);
    }

    // Restore loses nothing, so it is not drawn in red as the permanent delete is.
    void onlyThePermanentDeleteIsRed_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void onlyThePermanentDeleteIsRed()
    {
        QFETCH(bool, dark);
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
        // Puts the light theme back whichever row ran.
        const auto light = qScopeGuard([] { ThemeController::instance().setMode(ThemeMode::light); });
        TrashNoteCard card(trashed("a"));
        card.resize(400, card.sizeHint().height());
        card.show();
        // Counts pixels whose red channel beats both green and blue by more than 80, which plain
        // greys and blues never do.
        const auto redPixels = [](QWidget *w) {
            const QImage image = w->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n += c.red() - c.green() > 80 && c.red() - c.blue() > 80;
                }
            return n;
        };
        QCOMPARE(redPixels(card.restoreButton()), 0);
        // More than 20 such pixels counts as visibly red.
        QVERIFY(redPixels(card.deleteButton()) > 20);
    }

    // The card goes as soon as the note leaves the store, not once its cloud copy is gone too: the
    // live list does not change, and a card left behind would offer a Restore of nothing.
    void deletedForGoodLeavesThePageAtOnce()
    {
        LibraryFixture lib({trashed("a"), trashed("b"), MeetingNote({.id = "live", .transcript = "t"})});
        // Holds each cloud deletion for 300 ms, so the card's removal can be seen before it ends.
        lib.container->read(cloudNoteDeleterProvider).deleteNote
            = [](QString) -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(300)); };
        TrashScreen screen(*lib.container);
        QCOMPARE(screen.cards().size(), 2);
        bool done = false;
        auto running = flagWhenDone(lib.notes().permanentDeleteNote("a"), &done);
        // The card goes while the cloud deletion is still running.
        QTRY_COMPARE(screen.cards().size(), 1);
        QVERIFY(!done);
        // The remaining card is the other note.
        QCOMPARE(*screen.cards().first()->note().id(), QStringLiteral("b"));
        QTRY_VERIFY(done);
        // Finishing the cloud deletion does not remove or add any card.
        QCOMPARE(screen.cards().size(), 1);
    }
};

QTEST_MAIN(TrashScreenTest)
#include "trash_screen_test.moc"
