/*
 * A centred row holding a white wifi-off icon and a white label, drawn on a painted strong-orange
 * fill. The label text is set only in the constructor and in retranslate, so after a language
 * change the owner must call retranslate. Showing and hiding the strip is left to the owner.
 */
#include "presentation/shared/notices/offline_strip.h"

#include "core/l10n/app_tr.h"
#include "core/theme/app_colors.h"
#include "presentation/shared/kit/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace norvel {

OfflineStrip::OfflineStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OfflineStrip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(6);
    row->addStretch(1);
    auto *icon = new QLabel(this);
    // The icon is rendered once, at the device pixel ratio known at construction, and never
    // redrawn.
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("wifi_off"), QColor::fromRgba(AppColors::white), 14, devicePixelRatioF()));
    row->addWidget(icon);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    QFont f = m_text->font();
    f.setPixelSize(15);
    f.setWeight(QFont::Medium);
    m_text->setFont(f);
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::white)));
    row->addWidget(m_text);
    row->addStretch(1);
    retranslate();
}

void OfflineStrip::retranslate()
{
    m_text->setText(AppTr::t(QStringLiteral("offlineMode")));
}

QString OfflineStrip::text() const
{
    return m_text->text();
}

void OfflineStrip::paintEvent(QPaintEvent *)
{
    // Painted with a fixed colour, independent of the theme.
    QPainter(this).fillRect(rect(), QColor::fromRgba(AppColors::strongOrange));
}

} // namespace norvel
