/*
 * Shows admin notices as horizontally sliding pages inside a fixed-height area, with a dots row
 * below. setNotices rebuilds one page per notice and keeps the index in range. layoutPages places
 * each page by the fractional m_offset, which the slide animation drives between indices. A timer
 * advances pages in a wrap-around cycle, and presses on a page pause it. The event filter on each
 * page turns a press and release into a swipe, a tap that opens the detail sheet, or nothing. A
 * dismiss goes through a confirmation first for warnings only.
 */
#include "presentation/shared/notices/admin_notice_banner.h"

#include "core/l10n/app_tr.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/notices/notice_detail_sheet.h"
#include "presentation/shared/notices/notice_dots_row.h"
#include "presentation/shared/notices/notice_page.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace norvel {

namespace {
// Pixels of horizontal travel a release must exceed to count as a swipe.
constexpr int swipeDistance = 40;
// Largest Manhattan distance between press and release that still counts as a tap.
constexpr int tapSlop = 10;
} // namespace

AdminNoticeBanner::AdminNoticeBanner(NoticeActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("AdminNoticeBanner"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Pages are children of this area and are positioned by hand in layoutPages, not by a layout.
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("noticePages"));
    v->addWidget(m_area);
    m_dots = new NoticeDotsRow(this);
    v->addWidget(m_dots);

    m_rotation.setInterval(rotateMs);
    // The timer keeps running while the banner is hidden or paused; each tick only checks and
    // returns. The modulo wraps from the last page back to the first.
    connect(&m_rotation, &QTimer::timeout, this, [this] {
        if (!isVisible() || m_paused || m_pages.size() < 2)
            return;
        animateTo((m_index + 1) % int(m_pages.size()));
    });
    m_slide.setDuration(slideMs);
    m_slide.setEasingCurve(QEasingCurve::InOutCubic);
    // Every animation frame moves m_offset and repositions all pages, which produces the slide.
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_offset = v.toDouble();
        layoutPages();
    });

    hide(); // no room until there is a notice
}

AdminNoticeBanner::~AdminNoticeBanner() = default;

int AdminNoticeBanner::pageAreaHeight(double textScale)
{
    // Example: scale 1.5 gives 126, scale 3.0 is held to 2.0 and gives 168, and scale 0.8 is held
    // to 1.0 and gives 84.
    return int(std::round(pageHeight * std::clamp(textScale, 1.0, 2.0)));
}

void AdminNoticeBanner::setNotices(const QList<AdminNotice> &list, const QString &lang)
{
    // Equal notices in the same language keep the current pages, index and timers untouched.
    if (list == m_shown && lang == m_shownLang)
        return;
    m_shown = list;
    m_shownLang = lang;
    for (NoticePage *p : std::as_const(m_pages)) {
        p->hide();
        p->deleteLater(); // its button may be the one being clicked
    }
    m_pages.clear();
    // Returning here also keeps the clamp below away from an empty list, where its upper bound
    // would be −1.
    if (list.isEmpty()) {
        m_rotation.stop();
        hide();
        return;
    }
    for (const AdminNotice &n : list) {
        auto *page = new NoticePage(n, m_shownLang, m_area);
        // The banner filters each page's mouse events to detect swipes and taps itself.
        page->installEventFilter(this);
        // The notice is captured by value, so the handler still has it after m_shown changes.
        connect(page, &NoticePage::dismissTapped, this, [this, n] { unawaited(dismissTapped(n)); });
        page->show();
        m_pages.append(page);
    }
    // The desktop has no text scale setting of its own: the page area keeps its base height.
    m_area->setFixedHeight(pageAreaHeight(1.0));
    m_dots->setVisible(m_pages.size() > 1);
    m_slide.stop();
    // The current position survives a shorter list. For example, index 3 with two new notices
    // becomes 1, and the offset jumps there with no slide.
    m_index = std::clamp(m_index, 0, int(m_pages.size()) - 1);
    m_offset = m_index;
    m_dots->setPages(int(m_pages.size()), m_index);
    show();
    layoutPages();
    restartAutoRotate();
}

void AdminNoticeBanner::layoutPages()
{
    const int w = m_area->width();
    const int h = m_area->height();
    // Page i sits at (i − offset) × width. For example, with width 400 and offset 0.5, page 0 is
    // at −200 and page 1 is at 200, halfway through a slide.
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setGeometry(int(std::round((i - m_offset) * w)), 0, w, h);
}

void AdminNoticeBanner::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Page width follows the area's width, so pages are repositioned after every resize.
    layoutPages();
}

void AdminNoticeBanner::setIndex(int index)
{
    if (index == m_index)
        return;
    // The index changes at once while the slide is still running; dots and the rotation timer
    // follow the index, not the offset.
    m_index = index;
    m_dots->setPages(int(m_pages.size()), m_index);
    restartAutoRotate();
}

void AdminNoticeBanner::animateTo(int index)
{
    if (index < 0 || index >= m_pages.size())
        return;
    m_slide.stop();
    // Starting from the current offset lets a slide interrupted mid-way carry on from where the
    // pages are.
    m_slide.setStartValue(m_offset);
    m_slide.setEndValue(double(index));
    m_slide.start();
    setIndex(index);
}

void AdminNoticeBanner::restartAutoRotate()
{
    // Counted from the latest change: a page change, a pause or its end.
    m_rotation.stop();
    if (m_pages.size() > 1)
        m_rotation.start();
}

void AdminNoticeBanner::pauseAutoRotate()
{
    // While paused, the rotation timer still fires but its tick returns early. Restarting it means
    // the next page change comes a full interval after the pause ends.
    m_paused = true;
    restartAutoRotate();
    // Each pointer-down has its own timer; the first to fire ends the pause.
    QTimer::singleShot(pauseMs, this, [this] {
        m_paused = false;
        restartAutoRotate();
    });
}

bool AdminNoticeBanner::eventFilter(QObject *watched, QEvent *event)
{
    auto *page = qobject_cast<NoticePage *>(watched);
    if (!page || !m_pages.contains(page))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // Presses are consumed so the page itself never sees them; only the banner reacts to them.
    case QEvent::MouseButtonPress: {
        pauseAutoRotate();
        m_pressAt = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        m_pressed = true;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // A release without a press the banner saw, for example one that began before the pages
        // were rebuilt, is swallowed.
        if (!m_pressed)
            return true;
        m_pressed = false;
        const QPoint d = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_pressAt;
        // A swipe must be mostly horizontal and longer than 40 px. A leftward drag shows the next
        // page, and the result is clamped with no wrap-around. For example, (−60, 10) moves on,
        // (5, 3) is a tap, and (20, 20) does nothing.
        if (std::abs(d.x()) > swipeDistance && std::abs(d.x()) > std::abs(d.y())) {
            const int next = std::clamp(m_index + (d.x() < 0 ? 1 : -1), 0, int(m_pages.size()) - 1);
            animateTo(next);
        } else if (d.manhattanLength() <= tapSlop) {
            unawaited(openSheet(page->notice()));
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> AdminNoticeBanner::openSheet(AdminNotice notice)
{
    // The sheet gets the banner's actions and current language, so dismissing from the sheet works
    // the same as from a page.
    auto opening = NoticeDetailSheet::open(this, m_actions, std::move(notice), m_shownLang);
    co_await std::move(opening);
}

QCoro::Task<void> AdminNoticeBanner::dismissTapped(AdminNotice notice)
{
    // The banner can be destroyed while the confirmation dialog is open, so it is checked after
    // the await before members are used.
    QPointer<AdminNoticeBanner> self(this);
    if (notice.severity == AdminNoticeSeverity::warning) {
        ConfirmSpec spec{AppTr::t(QStringLiteral("dismissNoticeTitle")), AppTr::t(QStringLiteral("dismissNoticeBody")),
                         AppTr::t(QStringLiteral("cancel")), AppTr::t(QStringLiteral("dismiss")), true};
        auto asking = showConfirmDialog(window(), spec);
        const std::optional<bool> answer = co_await std::move(asking);
        // Only an explicit "dismiss" continues; cancelling or closing the dialog leaves the
        // notice.
        if (!self || answer != std::optional<bool>(true))
            co_return;
    }
    // Any severity other than warning reaches this point with no question asked.
    auto dismissing = m_actions.dismiss(notice.id);
    co_await std::move(dismissing);
}

} // namespace norvel
