/*
 * Shows a short message bar as a direct child of the top-level window. show hides the bar already
 * visible there and queues it for deletion, then creates the new bar, places it with relayout and
 * raises it. Each bar filters its window's resize events to place itself again. Its single-shot
 * timer hides and deletes it after the given duration.
 */
#include "presentation/shared/kit/snack_bar.h"

#include "core/l10n/app_tr.h"
#include "core/theme/app_colors.h"
#include "core/utils/responsive.h"
#include "presentation/shared/shell/bottom_nav.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace norvel {

SnackBar::SnackBar(QWidget *window, const QString &text, int durationMs) : QWidget(window), m_label(new QLabel(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setText(text);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(AppColors::zinc50));
    m_label->setPalette(pal);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
    // Lets eventFilter see the window's resizes.
    window->installEventFilter(this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        hide();
        // deleteLater, because this runs inside a signal of the bar's own member timer.
        deleteLater();
    });
    m_timer.start(durationMs);
}

SnackBar *SnackBar::show(QWidget *context, const QString &text, int durationMs)
{
    QWidget *window = context->window();
    // The old bar is hidden at once, so current() skips it while its deletion is pending.
    if (auto *old = current(context)) {
        old->hide();
        old->deleteLater();
    }
    auto *bar = new SnackBar(window, text, durationMs);
    // Geometry is set before the first show, so the bar never appears at a default spot.
    bar->relayout();
    bar->QWidget::show();
    bar->raise();
    return bar;
}

SnackBar *SnackBar::showError(QWidget *context, const QString &prefixKey, const QString &error, int durationMs)
{
    // For example, a key that translates to "Could not save" and the error "disk full" give "Could
    // not save: disk full".
    return show(context, AppTr::t(prefixKey) + QStringLiteral(": ") + error, durationMs);
}

SnackBar *SnackBar::current(QWidget *context)
{
    // A replaced bar is hidden at once and deleted later.
    const auto bars = context->window()->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly);
    // Walks from the end of the list, so that if two bars are visible the one added or raised last
    // wins.
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        if (!(*it)->isHidden())
            return *it;
    }
    return nullptr;
}

QString SnackBar::text() const
{
    return m_label->text();
}

void SnackBar::relayout()
{
    QWidget *w = parentWidget();
    const QSizeF win = w->size();
    const int margin = int(Responsive::horizontalPadding(win));
    int width = w->width() - 2 * margin;
    if (!Responsive::isPhone(win))
        width = std::min(width, 560);
    // The height is the wrapped text plus margins at this width, never under 48.
    const int h = std::max(48, layout()->heightForWidth(width));
    // Above the bottom bar while it shows, so its labels stay readable.
    int bottom = w->height() - 24;
    for (const BottomNav *nav : w->findChildren<BottomNav *>())
        if (nav->isVisible())
            bottom = std::min(bottom, nav->mapTo(w, QPoint(0, 0)).y() - 12);
    setGeometry((w->width() - width) / 2, bottom - h, width, h);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only its own window's resizes move the bar. Every event still goes on to the base class.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, QColor::fromRgba(AppColors::snackBar));
}

} // namespace norvel
