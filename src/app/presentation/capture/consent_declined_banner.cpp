/*
 * Builds the banner for declined cloud AI consent: a cloud-off icon, a title and body in a text
 * column, and a flat button whose click emits settingsRequested. retranslate sets texts, fonts and
 * colours on construction, on each theme change and on each font scale change. paintEvent draws a
 * translucent primary-tinted rounded box behind it all.
 */
#include "presentation/capture/consent_declined_banner.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/capture/capture_style.h"
#include "presentation/shared/kit/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

using CaptureStyle::rgba;

ConsentDeclinedBanner::ConsentDeclinedBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConsentDeclinedBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    m_title = CaptureStyle::plainLabel(this, true);
    m_body = CaptureStyle::plainLabel(this, true);
    col->addWidget(m_title);
    col->addWidget(m_body);
    row->addLayout(col, 1);
    m_cta = new QPushButton(this);
    m_cta->setFlat(true);
    m_cta->setCursor(Qt::PointingHandCursor);
    // The button's text colour is a fixed palette value set once by stylesheet; retranslate
    // changes only its text and font.
    m_cta->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; }")
            .arg(AppColors::css(AppColors::primary)));
    connect(m_cta, &QPushButton::clicked, this, &ConsentDeclinedBanner::settingsRequested);
    row->addWidget(m_cta, 0, Qt::AlignVCenter);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &ConsentDeclinedBanner::retranslate);
    retranslate();
}

void ConsentDeclinedBanner::setFontScale(double scale)
{
    m_fontScale = scale;
    retranslate();
}

void ConsentDeclinedBanner::retranslate()
{
    // The icon and title share the primary colour, while the body takes the current theme's
    // secondary text colour, read again on each call.
    const QColor red = rgba(AppColors::primary);
    m_icon->setPixmap(AppIcons::pixmap(QStringLiteral("cloud_off"), red, 20, devicePixelRatioF()));
    m_title->setText(AppTr::t(QStringLiteral("consentDeclinedBannerTitle")));
    m_title->setFont(CaptureStyle::font(14 * m_fontScale, QFont::Bold));
    CaptureStyle::setTextColor(m_title, red);
    m_body->setText(AppTr::t(QStringLiteral("consentDeclinedBannerBody")));
    m_body->setFont(CaptureStyle::font(12 * m_fontScale));
    CaptureStyle::setTextColor(m_body, colors().textSecondary);
    m_cta->setText(AppTr::t(QStringLiteral("consentDeclinedBannerCta")));
    m_cta->setFont(CaptureStyle::font(13 * m_fontScale, QFont::DemiBold));
    update();
}

void ConsentDeclinedBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeController::instance().current().isDark();
    // The fill alpha follows the theme, 0.12 in dark and 0.08 in light, while the border stays at
    // 0.35 in both.
    p.setBrush(rgba(AppColors::primary, dark ? 0.12 : 0.08));
    p.setPen(QPen(rgba(AppColors::primary, 0.35), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace norvel
