/*
 * Implements a modal sheet that covers its window, dims it with a scrim and places the content
 * panel at the bottom, sized either by the content or by a draggable fraction of the window
 * height. show() creates the sheet and waits until closed fires; close() and the destructor share
 * the m_closing guard, so closed is emitted once. Window resizes reach relayout() through an event
 * filter, and drags feed it an offset.
 */
#include "presentation/shared/kit/bottom_sheet.h"

#include "core/theme/theme_controller.h"
#include "core/utils/resume_once.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>

namespace norvel {

namespace {
constexpr int kRadius = 20;
constexpr int kDragDismissDistance = 80;
} // namespace

BottomSheet::BottomSheet(QWidget *window, QWidget *content, BottomSheetOptions options)
    : QWidget(window), m_content(content), m_options(options)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    m_content->setParent(this);
    window->installEventFilter(this);
    // Normalises the extents: a zero minimum takes the initial extent and the maximum is raised to
    // at least both; initial 0.5 with min and max 0 becomes min 0.5, max 0.5, so the panel cannot
    // be resized.
    if (hasExtents()) {
        if (m_options.minExtent <= 0)
            m_options.minExtent = m_options.initialExtent;
        m_options.maxExtent = std::max({m_options.maxExtent, m_options.initialExtent, m_options.minExtent});
        m_extent = std::clamp(m_options.initialExtent, m_options.minExtent, m_options.maxExtent);
    }
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    relayout();
}

BottomSheet::~BottomSheet()
{
    // A sheet torn down with its window still ends the wait of whoever opened it.
    if (!m_closing) {
        m_closing = true;
        Q_EMIT closed({});
    }
}

BottomSheet *BottomSheet::of(const QWidget *w)
{
    // The search starts at the parent and climbs to the top-level widget, returning the nearest
    // enclosing sheet.
    for (auto *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto *s = qobject_cast<BottomSheet *>(p))
            return s;
    }
    return nullptr;
}

QCoro::Task<QVariant> BottomSheet::show(QWidget *context, QWidget *content, BottomSheetOptions options)
{
    auto *sheet = new BottomSheet(context->window(), content, options);
    sheet->QWidget::show();
    sheet->raise();
    sheet->setFocus();
    // Shared with the signal handler so the value outlives the handler until the coroutine reads
    // it.
    auto result = std::make_shared<QVariant>();
    ResumeOnce closed([sheet, result](ResumeOnce::Wake wake) {
        QObject::connect(sheet, &BottomSheet::closed, [result, wake](const QVariant &v) {
            *result = v;
            wake();
        });
    });
    co_await closed;
    co_return *result;
}

QRect BottomSheet::panelGeometry() const
{
    return m_content->geometry();
}

void BottomSheet::relayout()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    if (hasExtents()) {
        // With extents, 0.5 in an 800-pixel window gives a 400-pixel panel at y 400, pushed down
        // by any drag offset.
        const int h = int(std::lround(height() * m_extent));
        m_content->setGeometry(0, height() - h + m_dragOffset, width(), h);
        update();
        return;
    }
    // The content height comes from heightForWidth when supported, else the size hint. It is
    // clamped to maxH, with the minimum hint capped at maxH so the clamp bounds stay ordered.
    const int maxH = m_options.scrollControlled ? height() : height() * 9 / 16;
    int h = m_content->sizeHint().height();
    if (m_content->hasHeightForWidth())
        h = m_content->heightForWidth(width());
    h = std::clamp(h, std::min(m_content->minimumSizeHint().height(), maxH), maxH);
    m_content->setGeometry(0, height() - h + m_dragOffset, width(), h);
    update();
}

void BottomSheet::close(const QVariant &result)
{
    if (m_closing) {
        // Harmless here, but a caller that closes without checking would close whatever is shown next.
        qWarning("[Sheet] close() on a sheet that is already closing");
        return;
    }
    // Set before emitting so a handler calling close() again, or the later destructor, does not
    // emit a second time.
    m_closing = true;
    hide();
    Q_EMIT closed(result);
    // Deferred deletion, since close() may be reached from a slot running on the sheet or its
    // content.
    deleteLater();
}

void BottomSheet::dismiss()
{
    if (m_options.dismissible)
        close();
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::withAlpha(AppColors::black, 138)); // scrim
    const QRect panel = m_content->geometry();
    p.setRenderHint(QPainter::Antialiasing);
    if (m_options.paintPanel) {
        QPainterPath path;
        // Extending the rect by the radius below the panel leaves only the top corners rounded.
        path.addRoundedRect(QRectF(panel).adjusted(0, 0, 0, kRadius), kRadius, kRadius);
        p.fillPath(path, colors().surface);
    }
    if (m_options.showDragHandle) {
        const QRectF handle(panel.center().x() - 18, panel.top() + 8, 36, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(colors().border);
        p.drawRoundedRect(handle, 2, 2);
    }
}

void BottomSheet::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // A press on the scrim dismisses; a press on the panel records where a drag starts.
    if (!m_content->geometry().contains(pos)) {
        dismiss();
        return;
    }
    m_dragStartY = pos.y();
    m_dragStartExtent = m_extent;
}

void BottomSheet::mouseMoveEvent(QMouseEvent *e)
{
    // A start of -1 means no drag is in progress.
    if (m_dragStartY < 0)
        return;
    if (hasExtents() && height() > 0) {
        // Up and down within the extents; below the smallest one the panel slides out as usual.
        const int dy = int(e->position().y()) - m_dragStartY;
        // From extent 0.5 in an 800-pixel window, 80 pixels up wants 0.6. Below minExtent the
        // shortfall becomes an offset: wanted 0.4 with min 0.5 slides the panel 80 pixels down.
        const double wanted = m_dragStartExtent - double(dy) / height();
        m_extent = std::clamp(wanted, m_options.minExtent, m_options.maxExtent);
        m_dragOffset = m_options.dismissible ? std::max(0, int((m_options.minExtent - wanted) * height())) : 0;
        relayout();
        return;
    }
    if (!m_options.dismissible)
        return;
    m_dragOffset = std::max(0, int(e->position().y()) - m_dragStartY);
    relayout();
}

void BottomSheet::mouseReleaseEvent(QMouseEvent *)
{
    // Only a drag beyond kDragDismissDistance pixels dismisses; otherwise the panel snaps back
    // with no offset.
    const bool far = m_dragOffset > kDragDismissDistance;
    m_dragStartY = -1;
    m_dragOffset = 0;
    if (far)
        dismiss();
    else
        relayout();
}

void BottomSheet::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the covered window trigger relayout; the event is always passed on.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace norvel
