/*
 * Shows a floating confirmation card for a permanent deletion and reports the user's choice as a
 * boolean. The constructor builds a red icon tile, a bold title, one elided line, a gradient
 * "delete permanently" button and a flat Cancel button. Theme colours are reapplied through a
 * followTheme callback. paintEvent draws the card itself, inset 12 pixels, with a stacked shadow.
 * ask() places the widget in a BottomSheet and waits: Confirm closes the sheet with true, Cancel
 * with false, and any result that is not a valid true becomes false.
 */
#include "presentation/memories/destructive_confirm_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {

// Read at each call rather than cached, so paintEvent and the theme callback always see the
// current theme.
bool dark()
{
    return ThemeController::instance().current().isDark();
}

} // namespace

DestructiveConfirmSheet::DestructiveConfirmSheet(const QString &title, const QString &line, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DestructiveConfirmSheet"));
    auto *v = new QVBoxLayout(this);
    // Each margin is the card's 12-pixel inset from paintEvent plus inner padding: 32 on the
    // sides, 22 on top and 32 at the bottom.
    v->setContentsMargins(12 + 20, 12 + 10, 12 + 20, 12 + 20);
    v->setSpacing(14);
    // The handle pointer is kept so the theme callback can restyle it later.
    QWidget *handle = SheetParts::addDragHandle(v, this, QColor::fromRgba(AppColors::gray300));

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *tile = new QLabel(this);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 12px;").arg(AppColors::cssRgba(AppColors::error, 0.15)));
    tile->setPixmap(AppIcons::pixmap(QStringLiteral("delete_forever"), QColor::fromRgba(AppColors::error), 24,
                                     devicePixelRatioF()));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *t = SheetParts::plainLabel(title, this);
    t->setObjectName(QStringLiteral("title"));
    QFont tf = t->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    t->setFont(tf);
    QLabel *l = new QLabel(this);
    l->setObjectName(QStringLiteral("line"));
    l->setTextFormat(Qt::PlainText);
    QFont lf = l->font();
    lf.setPixelSize(15);
    l->setFont(lf);
    // The line is cut with an ellipsis at 280 pixels in the 15-pixel font, and the tooltip keeps
    // the full text.
    l->setText(QFontMetrics(lf).elidedText(line, Qt::ElideRight, 280));
    l->setToolTip(line);
    texts->addWidget(t);
    texts->addWidget(l);
    row->addLayout(texts, 1);
    v->addLayout(row);

    m_confirm = new QPushButton(AppTr::t(QStringLiteral("deletePermanently")), this);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    m_confirm->setCursor(Qt::PointingHandCursor);
    m_confirm->setMinimumHeight(48);
    m_confirm->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; font-weight: bold; font-size: 15px; border: none; border-radius: 14px; "
            "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %2, stop:1 %3); }")
            .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::primary),
                 AppColors::css(AppColors::purple600)));
    m_cancel = new QPushButton(AppTr::t(QStringLiteral("cancel")), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    // The callback reads dark() each time it runs. The handle, title, line and Cancel colours
    // therefore follow the theme, while the confirm button keeps one gradient in both themes.
    followTheme(this, [this, handle, t, l] {
        const bool d = dark();
        handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                  .arg(d ? AppColors::withAlpha(AppColors::white, 60).name(QColor::HexArgb)
                                         : AppColors::css(AppColors::gray300)));
        SheetParts::setTextColor(t, d ? QColor::fromRgba(AppColors::white) : QColor::fromRgba(AppColors::gray800));
        SheetParts::setTextColor(
            l, d ? AppColors::withAlpha(AppColors::white, 138) : QColor::fromRgba(AppColors::gray500));
        m_cancel->setStyleSheet(
            QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-size: 15px; }")
                .arg(d ? AppColors::cssRgba(AppColors::white, 0.38) : AppColors::css(AppColors::gray400)));
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // The result is sent through the enclosing sheet. If the widget is not inside one, the
        // click does nothing.
        if (BottomSheet *s = BottomSheet::of(this))
            s->close(true);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (BottomSheet *s = BottomSheet::of(this))
            s->close(false);
    });
    v->addWidget(m_confirm);
    v->addWidget(m_cancel, 0, Qt::AlignHCenter);
}

void DestructiveConfirmSheet::paintEvent(QPaintEvent *)
{
    const bool d = dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is inset by 12 on every side, leaving room for the shadow rings drawn around it.
    const QRectF card = QRectF(rect()).adjusted(12, 12, -12, -12);
    QPainterPath path;
    path.addRoundedRect(card, 24, 24);
    // A soft shadow above the card.
    for (int i = 1; i <= 6; ++i) {
        QPainterPath s;
        // Ring i grows by i on each side and is shifted up 2, so ring 6 reaches 8 pixels above the
        // card but only 4 below. Each translucent fill adds to the last, so the shadow darkens
        // toward the card.
        s.addRoundedRect(card.adjusted(-i, -i - 2, i, i - 2), 24 + i, 24 + i);
        p.fillPath(s, AppColors::withAlpha(AppColors::black, 6));
    }
    QLinearGradient g(card.topLeft(), card.bottomRight());
    g.setColorAt(0, QColor::fromRgba(d ? AppColors::dangerNightFrom : AppColors::rose50));
    g.setColorAt(1, QColor::fromRgba(d ? AppColors::dangerNightTo : AppColors::red50));
    p.fillPath(path, g);
}

QCoro::Task<bool> DestructiveConfirmSheet::ask(QWidget *context, QString title, QString line)
{
    auto *content = new DestructiveConfirmSheet(title, line);
    BottomSheetOptions options;
    options.scrollControlled = true;
    // The sheet does not paint its own panel, so the card from paintEvent is the only background.
    options.paintPanel = false;
    auto showing = BottomSheet::show(context, content, options);
    const QVariant r = co_await std::move(showing);
    // An invalid variant counts as false, as does any close that does not carry true.
    co_return r.isValid() && r.toBool();
}

} // namespace norvel
