/*
 * Shows a full-width orange strip with a white wifi-off icon and the translated offline text, kept
 * centred by stretches on both sides. paintEvent fills the whole rect with a fixed orange.
 * retranslate sets the label from the translation table; the constructor calls it once, and a
 * later call refreshes the text after a language change.
 */
#include "presentation/shared/offline_strip.h"

#include "core/l10n/app_tr.h"
#include "presentation/shared/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace norvel {

namespace {
constexpr QRgb orange800 = 0xFFEF6C00;
}

OfflineStrip::OfflineStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OfflineStrip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(6);
    row->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("wifi_off"), Qt::white, 14, devicePixelRatioF()));
    row->addWidget(icon);
    m_text = new QLabel(this);
    // Plain text, so a translated string is never interpreted as rich text.
    m_text->setTextFormat(Qt::PlainText);
    QFont f = m_text->font();
    f.setPixelSize(15);
    f.setWeight(QFont::Medium);
    m_text->setFont(f);
    // The text is forced to white to stay readable on the fixed orange, whatever the theme.
    m_text->setStyleSheet(QStringLiteral("color: #ffffff;"));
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
    QPainter(this).fillRect(rect(), QColor::fromRgba(orange800));
}

} // namespace norvel
