/*
 * Builds the cloud AI suggestion card as one row: a badge, then a column of title, message and
 * call to action, then a close button, all over a painted indigo-to-violet gradient. retranslate
 * sets every text, font, colour and icon in one pass. It runs on construction, on each theme
 * change and on each font scale change. The action is a plain label, so an event filter turns its
 * tap into useCloudAiRequested, while the close button emits dismissRequested.
 */
#include "presentation/capture/cloud_ai_nudge.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/capture/capture_style.h"
#include "presentation/shared/kit/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace norvel {

using CaptureStyle::rgba;

CloudAiNudge::CloudAiNudge(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CloudAiNudge"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    m_badge = new QLabel(this);
    m_badge->setFixedSize(32, 32);
    m_badge->setAlignment(Qt::AlignCenter);
    row->addWidget(m_badge, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(3);
    m_title = CaptureStyle::plainLabel(this, true);
    m_message = CaptureStyle::plainLabel(this, true);
    m_action = CaptureStyle::plainLabel(this, true); // a long call to action wraps rather than widen the tab
    m_action->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so eventFilter watches this label for its mouse release.
    m_action->installEventFilter(this);
    col->addWidget(m_title);
    col->addWidget(m_message);
    col->addWidget(m_action);
    row->addLayout(col, 1);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setObjectName(QStringLiteral("nudgeClose"));
    // The card does not hide itself here; the click only emits dismissRequested.
    connect(m_close, &QToolButton::clicked, this, &CloudAiNudge::dismissRequested);
    row->addWidget(m_close, 0, Qt::AlignTop);

    // Colours and icon tints are baked into stylesheets and pixmaps when set, so a theme change
    // must run retranslate again.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &CloudAiNudge::retranslate);
    retranslate();
}

void CloudAiNudge::setFontScale(double scale)
{
    m_fontScale = scale;
    // Fonts are rebuilt from base pixel sizes. For example, a scale of 1.2 gives an 18 px title,
    // and 13 × 1.2 = 15.6 rounds to 16 px for the message and action.
    retranslate();
}

void CloudAiNudge::retranslate()
{
    const EchoColors &c = colors();
    // The badge pixmap is rendered at the widget's device pixel ratio so the icon stays sharp on
    // high-density screens.
    const qreal dpr = devicePixelRatioF();
    m_badge->setPixmap(AppIcons::pixmap(QStringLiteral("sparkle"), QColor::fromRgba(AppColors::white), 18, dpr));
    m_badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(AppColors::css(AppColors::indigo500)));
    m_title->setText(AppTr::t(QStringLiteral("cloudAiNudgeTitle")));
    m_title->setFont(CaptureStyle::font(15 * m_fontScale, QFont::Bold));
    CaptureStyle::setTextColor(m_title, c.textPrimary);
    m_message->setText(AppTr::t(QStringLiteral("cloudAiNudgeMessageUnlocked")));
    m_message->setFont(CaptureStyle::font(13 * m_fontScale));
    CaptureStyle::setTextColor(m_message, c.textSecondary);
    // No-break spaces keep the arrow on the text's last line; in a right-to-left language it ends up at
    // the left and points that way.
    const QString cta = AppTr::t(QStringLiteral("cloudAiNudgeCtaSwitch"));
    m_action->setText(cta + QStringLiteral("\u00A0\u00A0") + QChar(cta.isRightToLeft() ? 0x2190 : 0x2192));
    m_action->setFont(CaptureStyle::font(13 * m_fontScale, QFont::DemiBold));
    CaptureStyle::setTextColor(m_action, rgba(AppColors::indigo500));
    m_close->setIcon(AppIcons::icon(QStringLiteral("close"), c.textMuted, 16));
    m_close->setToolTip(AppTr::t(QStringLiteral("cloudAiNudgeDismissTooltip")));
    update();
}

bool CloudAiNudge::eventFilter(QObject *watched, QEvent *event)
{
    // Any mouse release delivered to the action label emits the signal. Returning true consumes
    // the event so the label does not process it further.
    if (watched == m_action && event->type() == QEvent::MouseButtonRelease) {
        Q_EMIT useCloudAiRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CloudAiNudge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The theme is read at paint time, so the update() at the end of retranslate repaints the
    // gradient in the new theme.
    const bool dark = ThemeController::instance().current().isDark();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, dark ? rgba(AppColors::indigo950) : rgba(AppColors::indigo50));
    g.setColorAt(1, dark ? rgba(AppColors::violet950) : rgba(AppColors::violet50));
    p.setBrush(g);
    p.setPen(QPen(rgba(AppColors::indigo500, dark ? 0.35 : 0.25), 1));
    p.drawRoundedRect(r, 14, 14);
}

} // namespace norvel
