/*
 * Shows an estimated sync upload size as a card with an icon, a size label ending in " / 20 MB", a
 * thin fill bar and a hint line, all tinted by the size level. setBytes stores the byte count and
 * rebuilds every label, the icon and the bar from level(), which is derived from that count. For
 * that reason the constructor calls setBytes(0) once to give the widgets their first look. The
 * card border drawn in paintEvent also reads level(), so it turns to the error colour once the
 * size is over.
 */
#include "presentation/account/cloud_storage_meter.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/formatters.h"
#include "presentation/account/account_style.h"
#include "presentation/shared/kit/app_icons.h"
#include "services/sync_payload_estimator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace norvel {

namespace {

// Maps a size level to its tint: over is the error colour and near is amber. Normal breaks out of
// the switch to the shared secondary return, which any unlisted value also reaches.
QColor levelColor(SyncLanguageSelection::SizeLevel level)
{
    switch (level) {
    case SyncLanguageSelection::SizeLevel::over:
        return QColor::fromRgba(AppColors::error);
    case SyncLanguageSelection::SizeLevel::near:
        return QColor::fromRgba(AppColors::amber400);
    case SyncLanguageSelection::SizeLevel::normal:
        break;
    }
    return QColor::fromRgba(AppColors::secondary);
}

// The thin bar, filled to its fraction.
class Bar : public QWidget
{
public:
    // Six pixels tall; both rounded rectangles use a radius of 3, half that height, so the ends
    // are fully round.
    explicit Bar(QWidget *parent) : QWidget(parent) { setFixedHeight(6); }
    // Share of the width to fill; setBytes keeps it within 0 to 1.
    double fraction = 0;
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The whole width is painted first as the track, then the fill is drawn over it from the
        // left edge.
        p.setBrush(colors().border);
        p.drawRoundedRect(rect(), 3, 3);
        p.setBrush(color);
        // Example: fraction 0.25 on a 200 px bar fills the left 50 px; fraction 0 draws an empty
        // rectangle, leaving only the track.
        p.drawRoundedRect(QRectF(0, 0, width() * fraction, height()), 3, 3);
    }
};
} // namespace

CloudStorageMeter::CloudStorageMeter(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CloudStorageMeter"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_icon = new QLabel(this);
    m_title = new QLabel(this);
    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("storageSize"));
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("storageHint"));
    m_hint->setWordWrap(true);
    // Plain text keeps translated strings and formatted sizes from being read as rich text.
    for (QLabel *l : {m_title, m_size, m_hint})
        l->setTextFormat(Qt::PlainText);
    head->addWidget(m_icon);
    head->addWidget(m_title, 1);
    head->addWidget(m_size);
    v->addLayout(head);
    m_bar = new Bar(this);
    v->addWidget(m_bar);
    v->addWidget(m_hint);
    setBytes(0);
}

void CloudStorageMeter::setBytes(qint64 bytes)
{
    m_bytes = bytes;
    const EchoColors &c = colors();
    // Every look below follows this one level, so icon, size label, hint and bar always agree.
    const SyncLanguageSelection::SizeLevel lv = level();
    const QColor color = levelColor(lv);
    const bool normal = lv == SyncLanguageSelection::SizeLevel::normal;
    const QString icon = lv == SyncLanguageSelection::SizeLevel::over ? QStringLiteral("error")
        : lv == SyncLanguageSelection::SizeLevel::near                ? QStringLiteral("warning")
                                                                      : QStringLiteral("cloud");
    m_icon->setPixmap(AppIcons::pixmap(icon, color, 20, devicePixelRatioF()));
    m_title->setText(AppTr::t(QStringLiteral("cloudStorageTitle")));
    AccountStyle::setLook(m_title, 15, QFont::DemiBold, c.textPrimary);
    m_size->setText(formatFileSize(bytes) + QStringLiteral(" / 20 MB"));
    // Normal weight only at the normal level; near and over switch to demi-bold in the level
    // colour.
    AccountStyle::setLook(m_size, 14, normal ? QFont::Normal : QFont::DemiBold, color);
    m_hint->setText(AppTr::t(lv == SyncLanguageSelection::SizeLevel::over       ? QStringLiteral("cloudStorageOverCap")
                                 : lv == SyncLanguageSelection::SizeLevel::near ? QStringLiteral("cloudStorageNearCap")
                                                                                : QStringLiteral("cloudStorageHint")));
    AccountStyle::setLook(m_hint, 12, QFont::Normal, normal ? c.textTertiary : color);
    // m_bar is declared as a plain QWidget; the cast holds because the constructor always creates
    // it as a Bar.
    auto *bar = static_cast<Bar *>(m_bar);
    // Ratio to the sync hard cap, clamped: twice the cap still fills the bar to 1, and a negative
    // count leaves it at 0.
    bar->fraction = std::clamp(double(bytes) / double(SyncPayloadEstimator::syncPayloadHardCapBytes), 0.0, 1.0);
    bar->color = color;
    // The bar's fields were changed from outside its paint path, so it is repainted explicitly;
    // the card's own update() repaints the border, whose colour may have changed with the level.
    bar->update();
    update();
}

void CloudStorageMeter::paintEvent(QPaintEvent *)
{
    AccountStyle::paintCard(
        this, level() == SyncLanguageSelection::SizeLevel::over ? QColor::fromRgba(AppColors::error) : colors().border);
}

} // namespace norvel
