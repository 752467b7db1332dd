#include "config/app_locale_provider.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/utils/clock.h"
#include "core/utils/scope_guard.h"
#include "notice_ui_fixture.h"
#include "painted_text.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/notifications_shortcut_slide.h"
#include "presentation/capture/promo_carousel.h"
#include "presentation/shared/notices/notice_card.h"
#include "presentation/shared/notices/notice_link_button.h"
#include "presentation/shared/notices/notifications_screen.h"
#include "presentation/shared/shell/page_navigator.h"

#include <QLabel>
#include <QVBoxLayout>

#include <chrono>

using namespace norvel;
using namespace norvel::test;

class NotificationsScreenTest : public QObject, NoticeUiFixture
{
    Q_OBJECT

    PageNavigator *m_nav = nullptr;
    QWidget *m_base = nullptr;

    void makeNavigator()
    {
        m_base = new QWidget;
        m_nav = new PageNavigator(m_base, m_window.get());
        (new QVBoxLayout(m_window.get()))->addWidget(m_nav);
    }

    NotificationsScreen *open()
    {
        if (!NotificationsScreen::push(m_base, *m_c))
            return nullptr;
        return qobject_cast<NotificationsScreen *>(m_nav->top());
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(setUp());
        makeNavigator();
    }
    void cleanup() { tearDown(); }

    // At most 50 by publication; without the expired, the stale and the malformed notice; the
    // archived one with its badge; one dismissed here still listed.
    void listsTheHistory()
    {
        NoticeFixtures::seedHistory(cloud());
        m_prefs->store->entries.insert(PrefKeys::dismissedNoticeIds, QStringLiteral("filler-00"));
        NotificationsScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(screen->view(), NotificationsScreen::View::loading);
        QTRY_COMPARE(screen->view(), NotificationsScreen::View::list);
        const QList<NoticeCard *> cards = screen->cards();
        QCOMPARE(cards.size(), NoticeFixtures::listedAfterSeed);
        QStringList ids;
        for (NoticeCard *card : cards) {
            ids.append(card->notice().id);
            QCOMPARE(card->archivedBadge() != nullptr, card->notice().id == QLatin1String("archived"));
        }
        QCOMPARE(ids.mid(0, 3), QStringList({"archived", "capital", "filler-00"}));
        for (const char *gone : {"expired", "stale", "malformed"})
            QVERIFY2(!ids.contains(QString::fromLatin1(gone)), gone);
        QCOMPARE(cards[0]->archivedBadge()->text(), QStringLiteral("Archived"));
        QCOMPARE(cards[0]->publishedLabel()->text(), QStringLiteral("2h"));
        QCOMPARE(cards[2]->publishedLabel()->text().size(), 10); // nine days: the date
        QCOMPARE(cards[1]->titleLabel()->textFormat(), Qt::PlainText);

        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_nav->depth(), 0);
    }

    // Live: a new notice shows at the next poll; a store out of reach changes nothing; a failing store
    // shows the error text; none at all
    // shows the empty state; a notice without a readable publication time shows no age.
    void followsTheQuery()
    {
        NotificationsScreen *screen = open();
        QTRY_COMPARE(screen->view(), NotificationsScreen::View::empty);
        QVariantMap n = NoticeFixtures::notice("warning", "<b>Not bold</b>", "Plain & simple", 0);
        n.insert("published_at", "not a time"); // read as none (the query leaves out a notice without the field)
        n.insert("action_url", "file:///etc/passwd");
        NoticeFixtures::put(cloud(), "fresh", n);
        m_c->read(adminNoticeHistoryProvider).refresh();
        QTRY_COMPARE(screen->view(), NotificationsScreen::View::list);
        NoticeCard *card = screen->cards().first();
        QCOMPARE(card->titleLabel()->text(), QStringLiteral("<b>Not bold</b>"));
        QVERIFY(!card->publishedLabel());
        card->linkButton()->click();
        QVERIFY(m_launcher->opened.isEmpty());

        // The store out of reach for a poll: the list stays as it was.
        auto &history = m_c->read(adminNoticeHistoryProvider);
        cloud().addFault({.match = "runQuery", .status = 503});
        QSignalSpy polled(&history, &NotifierBase::loaded);
        history.refresh();
        QTRY_COMPARE(polled.count(), 1);
        QCOMPARE(screen->view(), NotificationsScreen::View::list);
        QCOMPARE(screen->cards().size(), 1);

        cloud().failStatus = 500;
        history.refresh();
        QTRY_COMPARE(screen->view(), NotificationsScreen::View::error);
        QVERIFY(withoutIsolates(screen->errorLabel()->text())
                    .startsWith(QStringLiteral("Could not load notifications.\n")));
        QVERIFY(screen->errorLabel()->text().size() > 32);
    }

    // In Arabic the sentence reads from the right with its full stop at its end, and the technical reason
    // under it reads from the left with its brackets where it puts them.
    void errorReadsLineByLineInEachLinesDirection()
    {
        auto &locale = m_c->read(appLocaleProvider);
        auto set = locale.set(QStringLiteral("ar"));
        auto restore = onScopeExit([&] { auto back = locale.set(QStringLiteral("en")); });
        QTRY_COMPARE(AppTr::currentLanguage(), QStringLiteral("ar"));
        m_window->resize(1200, 700);
        cloud().failStatus = 500;
        NotificationsScreen *screen = open();
        QTRY_COMPARE(screen->view(), NotificationsScreen::View::error);
        const QStringList lines = withoutIsolates(screen->errorLabel()->text()).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], AppTr::t(QStringLiteral("notificationsError")));
        QVERIFY2(lines[1].startsWith(QLatin1Char('[')), qPrintable(lines[1]));
        QCOMPARE(linesAsRead(screen->errorLabel(), lines), lines);
    }

    // At start, one refused request keeps the screen loading (the query tries again early) and the list
    // shows without an error ever; a store out of reach for a while (offline at start) says that nothing
    // could be loaded, polling goes on, and the list shows once a poll gets through.
    void unreachableAtStart_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("one refused request") << false;
        QTest::newRow("offline") << true;
    }
    void unreachableAtStart()
    {
        QFETCH(bool, offline);
        qint64 aheadUs = 0;
        Clock::setOverride([&aheadUs] {
            using namespace std::chrono;
            return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() + aheadUs;
        });
        auto restoreClock = onScopeExit([] { Clock::reset(); });
        NoticeFixtures::seedHistory(cloud());
        if (offline)
            cloud().setRefusing(true);
        else
            cloud().addFault({.match = "runQuery", .status = 503});
        NotificationsScreen *screen = open();
        auto &history = m_c->read(adminNoticeHistoryProvider);
        history.retryTimer().setInterval(50);
        bool errorShown = false;
        connect(&history, &NotifierBase::changed, this, [&] { errorShown |= history.state().hasError(); });
        if (!offline) {
            QTRY_COMPARE(screen->view(), NotificationsScreen::View::list);
            QCOMPARE(screen->cards().size(), NoticeFixtures::listedAfterSeed);
            QCOMPARE(history.pollCount(), 2);
            QVERIFY(!errorShown);
            return;
        }

        QTRY_VERIFY(history.pollCount() >= 3);
        QCOMPARE(screen->view(), NotificationsScreen::View::loading);
        aheadUs += qint64(PollingPolicy::defaultUnreachableAfterMs) * 1000;
        QTRY_COMPARE(screen->view(), NotificationsScreen::View::error);
        QVERIFY(withoutIsolates(screen->errorLabel()->text())
                    .startsWith(QStringLiteral("Could not load notifications.\n")));
        QVERIFY(history.timer().isActive());

        cloud().setRefusing(false);
        history.refresh();
        QTRY_COMPARE(screen->view(), NotificationsScreen::View::list);
        QCOMPARE(screen->cards().size(), NoticeFixtures::listedAfterSeed);
    }

    void formatPublished_data()
    {
        QTest::addColumn<qint64>("agoSeconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << qint64(30) << "0m";
        QTest::newRow("59 min") << qint64(59 * 60) << "59m";
        QTest::newRow("60 min") << qint64(3600) << "1h";
        QTest::newRow("5 h") << qint64(5 * 3600 + 59) << "5h";
        QTest::newRow("23 h 59") << qint64(24 * 3600 - 60) << "23h";
        QTest::newRow("3 d") << qint64(3 * 86400 + 7200) << "3d";
        QTest::newRow("6 d 23 h") << qint64(7 * 86400 - 3600) << "6d";
        QTest::newRow("7 d") << qint64(7 * 86400) << "2025-03-02";
        QTest::newRow("30 s ahead") << qint64(-30) << "0m";
        QTest::newRow("5 min ahead") << qint64(-300) << "-5m";
    }
    void formatPublished()
    {
        QFETCH(qint64, agoSeconds);
        QFETCH(QString, text);
        const DateTime now = DateTime::local(2025, 3, 9, 14, 5);
        const DateTime t = DateTime::fromEpochUs(now.toEpochUs() - agoSeconds * 1000000, false);
        QCOMPARE(NoticeCard::formatPublished(t, now.toEpochUs()), text);
    }

    // The date comes from the time's own fields: a UTC time keeps its UTC date.
    void formatPublishedKeepsTheZone()
    {
        const DateTime t = DateTime::utc(2025, 3, 1, 23, 30);
        QCOMPARE(NoticeCard::formatPublished(t, t.toEpochUs() + 10LL * 86400 * 1000000), QStringLiteral("2025-03-01"));
    }

    // The carousel's notice card shows the newest stored title and opens this screen.
    void carouselCardOpensTheScreen()
    {
        QVariantMap n = NoticeFixtures::notice("info", "Stored title", "b", 60);
        n.insert("titleByLang", QVariantMap{{"en", "Translated title"}});
        NoticeFixtures::put(cloud(), "n", n);
        auto *capture = new CaptureScreen(*m_c, {}, m_base);
        auto *carousel = qobject_cast<PromoCarousel *>(capture->carousel());
        QVERIFY(carousel);
        auto *card = qobject_cast<NotificationsShortcutSlide *>(carousel->cardAt(PromoCarousel::startPage));
        QVERIFY(card);
        QCOMPARE(card->bodyText(),
                 QStringLiteral("No notifications yet. We'll show updates from the Norvelo team here."));
        QCOMPARE(card->linkText(), QStringLiteral("View notes"));
        QVERIFY(historyLoaded());
        QCOMPARE(card->latestTitle(), std::optional<QString>(QStringLiteral("Stored title")));
        QCOMPARE(card->linkText(), QStringLiteral("Learn more"));
        card->activate();
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(qobject_cast<NotificationsScreen *>(m_nav->top()));
    }

    // Notices that could not be loaded are not "no notifications": the Record tab's card says what the
    // notifications screen says, and shows the newest title once a poll gets through.
    void carouselCardSaysWhatTheScreenSays_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("lang");
        QTest::newRow("server error") << false << "en";
        QTest::newRow("offline for a while, German") << true << "de";
    }
    void carouselCardSaysWhatTheScreenSays()
    {
        QFETCH(bool, offline);
        QFETCH(QString, lang);
        auto &locale = m_c->read(appLocaleProvider);
        auto set = locale.set(lang);
        auto restoreLocale = onScopeExit([&] { auto back = locale.set(QStringLiteral("en")); });
        QTRY_COMPARE(AppTr::currentLanguage(), lang);
        qint64 aheadUs = 0;
        Clock::setOverride([&aheadUs] {
            using namespace std::chrono;
            return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() + aheadUs;
        });
        auto restoreClock = onScopeExit([] { Clock::reset(); });
        NoticeFixtures::put(cloud(), "n", NoticeFixtures::notice("info", "Stored title", "b", 60));
        if (offline)
            cloud().setRefusing(true);
        else
            cloud().failStatus = 500;

        auto *capture = new CaptureScreen(*m_c, {}, m_base);
        auto *carousel = qobject_cast<PromoCarousel *>(capture->carousel());
        QVERIFY(carousel);
        auto *card = qobject_cast<NotificationsShortcutSlide *>(carousel->cardAt(PromoCarousel::startPage));
        QVERIFY(card);
        NotificationsScreen *screen = open();
        auto &history = m_c->read(adminNoticeHistoryProvider);
        history.retryTimer().setInterval(50);
        if (offline) {
            QTRY_VERIFY(history.pollCount() >= 3);
            aheadUs += qint64(PollingPolicy::defaultUnreachableAfterMs) * 1000;
        }
        QTRY_COMPARE(screen->view(), NotificationsScreen::View::error);
        const QString said = withoutIsolates(screen->errorLabel()->text()).split(QLatin1Char('\n')).first();
        QCOMPARE(said, AppTr::t(QStringLiteral("notificationsError")));
        QCOMPARE(card->bodyText(), said);

        cloud().setRefusing(false);
        cloud().failStatus = 0;
        history.refresh();
        QTRY_COMPARE(card->bodyText(), QStringLiteral("Stored title"));
        QCOMPARE(screen->view(), NotificationsScreen::View::list);
    }
};

QTEST_MAIN(NotificationsScreenTest)
#include "notifications_screen_test.moc"
