/*
 * Frames a bottom sheet. A header row holds the icon and a wrapping title, above a body that takes
 * the remaining height, all painted as a surface panel with rounded top corners and a small handle
 * bar. sizeHint takes the content height from naturalHeight and caps it at maxHeightFraction of
 * the window's height. naturalHeight measures a scroll area's inner widget rather than the scroll
 * area itself, and wraps the title at the window's width. Each theme change reruns applyTheme,
 * which rebuilds the icon pixmap and the title's font and colour.
 */
#include "presentation/shared/kit/sheet_shell.h"

#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace norvel {

namespace {
constexpr int kRadius = 20;
constexpr int kHandleTop = 10;
constexpr int kHandleHeight = 4;
constexpr int kHeaderMargin = 20;
constexpr int kHeaderSpacing = 10;
} // namespace

SheetShell::SheetShell(const QString &title, const QString &iconName, QWidget *body, double maxHeightFraction,
                       QWidget *parent)
    : QWidget(parent),
      m_iconName(iconName),
      m_icon(new QLabel(this)),
      m_title(new QLabel(this)),
      m_body(body),
      m_fraction(maxHeightFraction)
{
    auto *layout = new QVBoxLayout(this);
    // The top margin leaves room for the handle: 10 + 4 + 14 puts the header 28 px down.
    layout->setContentsMargins(0, kHandleTop + kHandleHeight + 14, 0, 16);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(kHeaderMargin, 0, kHeaderMargin, 0);
    header->setSpacing(kHeaderSpacing);
    header->addWidget(m_icon);
    m_title->setTextFormat(Qt::PlainText);
    // A long title in a narrow window takes a second line rather than being clipped.
    m_title->setWordWrap(true);
    // Beside its icon also when the title is right-to-left text (the layout itself stays left to right).
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    header->addWidget(m_title, 1);
    layout->addLayout(header);
    // Reparenting hands the body to the sheet, which then deletes it with itself.
    body->setParent(this);
    layout->addWidget(body, 1);
    setTitle(title);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &SheetShell::applyTheme);
    applyTheme();
}

void SheetShell::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString SheetShell::title() const
{
    return m_title->text();
}

void SheetShell::applyTheme()
{
    m_icon->setPixmap(AppIcons::pixmap(m_iconName, QColor::fromRgba(AppColors::primary), 18, devicePixelRatioF()));
    QFont f = font();
    f.setPixelSize(20);
    f.setWeight(QFont::Bold);
    m_title->setFont(f);
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, colors().textPrimary);
    m_title->setPalette(p);
    update();
}

int SheetShell::naturalHeight() const
{
    // A scrolling body asks for all of its content; the cap below decides how much shows.
    int bodyH = m_body->sizeHint().height();
    // Measures the scrolled widget plus both frame edges. For example, an inner hint of 900 with a
    // 1-px frame gives 902.
    if (auto *scroll = qobject_cast<QScrollArea *>(m_body); scroll && scroll->widget())
        bodyH = scroll->widget()->sizeHint().height() + 2 * scroll->frameWidth();
    // The sheet spans the window: wrap the title at the width it will have there.
    const QWidget *win = window();
    // A sheet with no separate window measures against its own width.
    const int sheetW = win && win != this ? win->width() : width();
    // For example, a 400-px window with an 18-px-wide icon leaves 400 - 40 - 18 - 10 = 332 px for
    // the title.
    const int titleW = sheetW - 2 * kHeaderMargin - m_icon->sizeHint().width() - kHeaderSpacing;
    // The floor of 1 keeps heightForWidth from getting a zero or negative width in a very narrow
    // window. The header row is never shorter than the icon.
    const int titleH = std::max(m_title->heightForWidth(std::max(titleW, 1)), m_icon->sizeHint().height());
    const QMargins m = layout()->contentsMargins();
    // Adds margins, header, one spacing and body. For example, 28 + 24 + 12 + 300 + 16 = 380.
    return m.top() + titleH + layout()->spacing() + bodyH + m.bottom();
}

QSize SheetShell::sizeHint() const
{
    int h = naturalHeight();
    if (const QWidget *win = window(); win && win != this)
        h = std::min(h, int(win->height() * m_fraction));
    return QSize(QWidget::sizeHint().width(), h);
}

QSize SheetShell::minimumSizeHint() const
{
    // A sheet shorter than 120 keeps its full height as its minimum. A taller one may be squeezed
    // down to 120.
    return QSize(0, std::min(sizeHint().height(), 120));
}

void SheetShell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Extending the rect kRadius below the widget pushes the bottom corners outside it, so only
    // the top corners show rounded.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, kRadius), kRadius, kRadius);
    p.fillPath(path, colors().surface);
    p.setPen(Qt::NoPen);
    p.setBrush(colors().border);
    // The handle is a 36 × 4 pill, centred horizontally 10 px from the top.
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, kHandleTop, 36, kHandleHeight), 2, 2);
}

} // namespace norvel
