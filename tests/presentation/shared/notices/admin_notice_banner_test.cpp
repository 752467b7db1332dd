/*
 * Drives the admin-notice banner through the shell: notices are put into the fixture's cloud
 * store, and makeBanner wires a ShellController that loads them into the banner. Every test waits
 * for historyLoaded before inspecting. The helpers find pages by notice id, the visible
 * ThemedDialog and a button by its text, and open a NoticeDetailSheet by tapping a page.
 * Dismissals are read back from the fixture's preference store, whose dismissed-id list starts
 * with an "earlier" entry. The banner, controller and sheets are all children of the fixture
 * window, so tearDown removes them together.
 */
#include "config/shell_collaborators.h"
#include "notice_ui_fixture.h"
#include "painted_text.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/notices/acknowledge_chip.h"
#include "presentation/shared/notices/admin_notice_banner.h"
#include "presentation/shared/notices/notice_detail_sheet.h"
#include "presentation/shared/notices/notice_dots_row.h"
#include "presentation/shared/notices/notice_link_button.h"
#include "presentation/shared/notices/notice_page.h"
#include "presentation/shared/shell/shell_controller.h"
#include "sheet_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace norvel;
using namespace norvel::test;

class AdminNoticeBannerTest : public QObject, NoticeUiFixture
{
    Q_OBJECT

    AdminNoticeBanner *m_banner = nullptr;

    // The banner is built from the controller's notice actions and only then bound to it. The
    // trailing stretch keeps it at its own height at the top of the window instead of filling it.
    AdminNoticeBanner *makeBanner()
    {
        auto *layout = new QVBoxLayout(m_window.get());
        auto *controller = new ShellController(shellCollaborators(*m_c), m_window.get());
        m_banner = new AdminNoticeBanner(controller->noticeActions(), m_window.get());
        controller->bindNoticeBanner(m_banner);
        layout->addWidget(m_banner);
        layout->addStretch(1);
        return m_banner;
    }

    // Returns nullptr when no page shows that id, such as after a dismissal.
    NoticePage *pageOf(const QString &id) const
    {
        for (NoticePage *p : m_banner->pages())
            if (p->notice().id == id)
                return p;
        return nullptr;
    }

    // Ids come back in page order, which the assertions compare as well as membership.
    QStringList shownIds() const
    {
        QStringList ids;
        for (NoticePage *p : m_banner->pages())
            ids.append(p->notice().id);
        return ids;
    }

    // Visible top-level dialogs are checked first. The fallback child of the window may be hidden,
    // which is why callers also test isVisible.
    ThemedDialog *openDialog() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<ThemedDialog *>(w); d && d->isVisible())
                return d;
        return m_window->findChild<ThemedDialog *>();
    }

    // Matches the exact visible text; returns nullptr when no button has it.
    QPushButton *dialogButton(ThemedDialog *d, const QString &text) const
    {
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    // Clicks 30 px in from the left at mid-height, then polls up to 3000 ms for the sheet. On
    // timeout it only warns and returns nullptr, leaving callers to check it.
    NoticeDetailSheet *tapPage(NoticePage *page)
    {
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(30, page->height() / 2));
        NoticeDetailSheet *sheet = nullptr;
        if (!QTest::qWaitFor([&] { return (sheet = m_window->findChild<NoticeDetailSheet *>()) != nullptr; }, 3000))
            qWarning("no notice sheet opened");
        return sheet;
    }

    // One notice of each severity with ids a, b and c; the banner lists them in that order.
    void putThree()
    {
        NoticeFixtures::put(cloud(), "a", NoticeFixtures::notice("info", "First", "One", 60));
        NoticeFixtures::put(cloud(), "b", NoticeFixtures::notice("warning", "Second", "Two", 120));
        NoticeFixtures::put(cloud(), "c", NoticeFixtures::notice("critical", "Third", "Three", 180));
    }

private Q_SLOTS:
    void init() { QVERIFY(setUp()); }
    void cleanup()
    {
        // The banner is owned by the window that tearDown destroys, so the pointer is cleared
        // first.
        m_banner = nullptr;
        tearDown();
    }

    // A notice in a right-to-left script reads from the right, its number where the sentence puts it and
    // its full stop at its end, from the left of the page as the banner's rows.
    void rightToLeftNoticeReadsInItsDirection()
    {
        AdminNotice notice;
        notice.id = QStringLiteral("ar");
        notice.title = QStringLiteral("تحديث الإصدار 2.1");
        notice.body = QStringLiteral("ستتوقف المزامنة لمدة 10 دقائق.");
        NoticePage page(notice, QStringLiteral("ar"));
        page.resize(700, 72);
        page.show();
        // Waiting for exposure ensures the page has painted before its painted lines are read back
        // in reading order.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QStringList lines{notice.title, notice.body};
        QCOMPARE(linesAsRead(&page, lines), lines);
    }

    void noNoticeTakesNoRoom()
    {
        makeBanner();
        QVERIFY(historyLoaded());
        QVERIFY(m_banner->isHidden());
        QCOMPARE(m_banner->count(), 0);
    }

    // Against the seeded history: the archived notice is left out, the others page with dots.
    void showsTheActiveNotices()
    {
        NoticeFixtures::seedHistory(cloud());
        makeBanner();
        QVERIFY(historyLoaded());
        QTRY_VERIFY(m_banner->isVisible());
        // One fewer than the fixture lists because the archived notice is filtered out; the first
        // page shown is the "capital" notice.
        QCOMPARE(m_banner->count(), NoticeFixtures::listedAfterSeed - 1);
        QVERIFY(!shownIds().contains(QStringLiteral("archived")));
        QCOMPARE(shownIds().first(), QStringLiteral("capital"));
        QVERIFY(m_banner->dots()->isVisible());
        QCOMPARE(m_banner->currentPage()->height(), AdminNoticeBanner::pageHeight);
        QCOMPARE(m_banner->currentPage()->shownTitle(), QStringLiteral("Capital severity"));
    }

    // Info goes at once and is stored after the earlier ids; a warning asks first; a critical notice
    // has only Acknowledge.
    void dismissBySeverity()
    {
        putThree();
        makeBanner();
        QVERIFY(historyLoaded());
        QTRY_COMPARE(m_banner->count(), 3);

        // Info needs no confirmation: the page goes at once. The preference is written later,
        // hence QTRY, with the id appended to the comma-separated list.
        QTest::mouseClick(pageOf("a")->dismissControl(), Qt::LeftButton);
        QCOMPARE(shownIds(), QStringList({"b", "c"})); // at once
        QTRY_COMPARE(m_prefs->store->entries.value(PrefKeys::dismissedNoticeIds), QStringLiteral("earlier,a"));

        QAbstractButton *close = pageOf("b")->dismissControl();
        QCOMPARE(close->objectName(), QStringLiteral("dismiss"));
        QCOMPARE(close->toolTip(), QStringLiteral("Dismiss"));
        QTest::mouseClick(close, Qt::LeftButton);
        ThemedDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog()) != nullptr);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Dismiss this notice?"));
        // After Cancel, the test waits for the dialog to close and then 50 ms more, so a late
        // removal would show before b is checked as still present.
        dialogButton(dialog, QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!openDialog() || !openDialog()->isVisible());
        QTest::qWait(50);
        QCOMPARE(shownIds(), QStringList({"b", "c"}));
        QTest::mouseClick(pageOf("b")->dismissControl(), Qt::LeftButton);
        QTRY_VERIFY((dialog = openDialog()) != nullptr);
        dialogButton(dialog, QStringLiteral("Dismiss"))->click();
        QTRY_COMPARE(shownIds(), QStringList({"c"}));
        // The dots row hides once a single page is left.
        QVERIFY(!m_banner->dots()->isVisible());

        NoticePage *critical = pageOf("c");
        // A critical page swaps the close button for an AcknowledgeChip and has no QToolButton at
        // all.
        QVERIFY(qobject_cast<AcknowledgeChip *>(critical->dismissControl()));
        QVERIFY(!critical->findChild<QToolButton *>());
        QCOMPARE(critical->dismissControl()->text(), QStringLiteral("Acknowledge"));
        QTest::mouseClick(critical->dismissControl(), Qt::LeftButton);
        QTRY_VERIFY(m_banner->isHidden());
        QCOMPARE(m_prefs->store->entries.value(PrefKeys::dismissedNoticeIds), QStringLiteral("earlier,a,b,c"));
    }

    // The sheet: the whole text, Cancel and Dismiss for info and warning, Acknowledge only for critical.
    void detailSheet()
    {
        putThree();
        makeBanner();
        QVERIFY(historyLoaded());
        QTRY_COMPARE(m_banner->count(), 3);
        NoticeDetailSheet *sheet = tapPage(pageOf("a"));
        QVERIFY(sheet);
        BottomSheet *panel = BottomSheet::of(sheet);
        // The sheet opens at half the window height.
        QCOMPARE(panel->extent(), 0.5);
        QCOMPARE(sheet->height(), m_window->height() / 2);
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("First"));
        QCOMPARE(sheet->titleLabel()->textFormat(), Qt::PlainText);
        QVERIFY(sheet->cancelButton());
        QVERIFY(!sheet->linkButton());
        QVERIFY(sheet->publishedLabel()->text().contains(QLatin1Char(' ')));
        // Dragged between 30 % and 90 % of the window height.
        dragSheetPanel(panel, -m_window->height());
        QCOMPARE(panel->extent(), 0.9);
        dragSheetPanel(panel, m_window->height() * 6 / 10);
        QCOMPARE(panel->extent(), 0.3);
        QVERIFY(m_window->findChild<NoticeDetailSheet *>());
        sheet->cancelButton()->click();
        QTRY_VERIFY(!m_window->findChild<NoticeDetailSheet *>());
        QCOMPARE(m_banner->count(), 3);

        // Page c is brought into view so the tap lands on it.
        m_banner->animateTo(2);
        sheet = tapPage(pageOf("c"));
        QVERIFY(sheet);
        QVERIFY(!sheet->cancelButton());
        QCOMPARE(sheet->mainButton()->text(), QStringLiteral("Acknowledge"));
        sheet->mainButton()->click();
        QTRY_VERIFY(!m_window->findChild<NoticeDetailSheet *>());
        QTRY_COMPARE(shownIds(), QStringList({"a", "b"}));
        // With index 2 removed only two pages remain, so the current index drops to 1.
        QCOMPARE(m_banner->currentIndex(), 1); // the last page went: the index is held to the list

        // A warning dismissed from its sheet is not asked about again.
        sheet = tapPage(pageOf("b"));
        sheet->mainButton()->click();
        QTRY_COMPARE(shownIds(), QStringList({"a"}));
        QVERIFY(!openDialog() || !openDialog()->isVisible());
    }

    // Only https and mailto links open; file:///etc/passwd opens nothing.
    void linksOpenOnlyWebAndMail()
    {
        // A file-scheme link still shows the Learn more button, but clicking it leaves the
        // launcher's record empty.
        QVariantMap bad = NoticeFixtures::notice("info", "Bad link", "x", 60);
        bad.insert("action_url", "file:///etc/passwd");
        NoticeFixtures::put(cloud(), "bad", bad);
        QVariantMap good = NoticeFixtures::notice("info", "Good link", "x", 120);
        good.insert("action_url", "https://norvelo.app/news");
        NoticeFixtures::put(cloud(), "good", good);
        makeBanner();
        QVERIFY(historyLoaded());
        QTRY_COMPARE(m_banner->count(), 2);
        NoticeDetailSheet *sheet = tapPage(pageOf("bad"));
        QVERIFY(sheet && sheet->linkButton());
        QCOMPARE(sheet->linkButton()->text(), QStringLiteral("Learn more"));
        sheet->linkButton()->click();
        QVERIFY(m_launcher->opened.isEmpty());
        BottomSheet::of(sheet)->close();
        QTRY_VERIFY(!m_window->findChild<NoticeDetailSheet *>());
        // The second page is made current before it is tapped.
        m_banner->animateTo(1);
        sheet = tapPage(pageOf("good"));
        sheet->linkButton()->click();
        QCOMPARE(m_launcher->opened, QList<QUrl>({QUrl("https://norvelo.app/news")}));
    }

    // Pages advance 0 → 1 → 2 → 0 by themselves; a pointer going down holds them.
    void rotatesAndPauses()
    {
        putThree();
        makeBanner();
        QVERIFY(historyLoaded());
        QTRY_COMPARE(m_banner->count(), 3);
        QCOMPARE(m_banner->rotationTimer().interval(), AdminNoticeBanner::rotateMs);
        // Shortened from rotateMs to 500 ms and restarted, so three advances (about 1.5 s) fit
        // inside QTRY's default five-second wait.
        m_banner->rotationTimer().setInterval(500);
        m_banner->rotationTimer().start();
        QTRY_COMPARE(m_banner->currentIndex(), 1);
        QTRY_COMPARE(m_banner->currentIndex(), 2);
        QTRY_COMPARE(m_banner->currentIndex(), 0);
        QCOMPARE(m_banner->dots()->current(), 0);

        // A press pauses rotation. 1300 ms covers more than two 500 ms intervals, yet the index
        // stays 0.
        QTest::mousePress(m_banner->currentPage(), Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(m_banner->paused());
        QTest::qWait(1300);
        QCOMPARE(m_banner->currentIndex(), 0);
        // The release is 170 px from the press point, so it counts as a swipe and opens no sheet.
        QTest::mouseRelease(m_banner->currentPage(), Qt::LeftButton, {}, QPoint(200, 30)); // a swipe, no tap
        QVERIFY(!m_window->findChild<NoticeDetailSheet *>());
    }

    void pageAreaHeight_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("height");
        // The height is 84 px scaled and held between 1× and 2×: 0.8 gives 84, 1.5 gives 126, and
        // 3 is capped at 168.
        QTest::newRow("small") << 0.8 << 84;
        QTest::newRow("1") << 1.0 << 84;
        QTest::newRow("1.5") << 1.5 << 126;
        QTest::newRow("2") << 2.0 << 168;
        QTest::newRow("3") << 3.0 << 168;
    }
    void pageAreaHeight()
    {
        QFETCH(double, scale);
        QFETCH(int, height);
        QCOMPARE(AdminNoticeBanner::pageAreaHeight(scale), height);
    }
};

QTEST_MAIN(AdminNoticeBannerTest)
#include "admin_notice_banner_test.moc"
