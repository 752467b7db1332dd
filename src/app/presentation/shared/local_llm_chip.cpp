/*
 * Paints the chosen AI back end as a pill-shaped button and opens the back-end picker when
 * clicked. refresh() sets the label from the stored choice alone and re-runs when the back end,
 * the capabilities or the app locale change. paintEvent asks hasOnDeviceLook() for the effective
 * back end, which resolves an automatic choice through the service. An automatic choice that
 * resolves to the on-device model can therefore show the "Auto" label with the gradient look. A
 * theme change only repaints, because colours are read at paint time.
 */
#include "presentation/shared/local_llm_chip.h"

#include "config/app_locale_provider.h"
#include "config/local_llm_backend_notifier.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/app_icons.h"
#include "presentation/shared/local_llm_picker.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace norvel {

LocalLLMChip::LocalLLMChip(ProviderContainer &container, QWidget *parent)
    : QAbstractButton(parent), m_container(container)
{
    setCursor(Qt::PointingHandCursor);
    // Capabilities affect only the look, but refresh() also calls update(), so repainting is
    // enough for them.
    connect(&m_container.read(localLLMBackendProvider), &NotifierBase::changed, this, &LocalLLMChip::refresh);
    connect(&m_container.read(localLLMCapabilitiesProvider), &NotifierBase::changed, this, &LocalLLMChip::refresh);
    connect(&m_container.read(appLocaleProvider), &NotifierBase::changed, this, &LocalLLMChip::refresh);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    // The picker task is not awaited; the chip does nothing with its outcome.
    connect(this, &QAbstractButton::clicked, this, [this] { unawaited(LocalLLMPicker::show(this, m_container)); });
    refresh();
}

bool LocalLLMChip::hasOnDeviceLook() const
{
    LocalLLMBackend effective = m_container.read(localLLMBackendProvider).state();
    // Auto is resolved only when the capabilities state is truthy; otherwise it stays auto_ and
    // gets the plain look.
    if (effective == LocalLLMBackend::auto_ && m_container.read(localLLMCapabilitiesProvider).state())
        effective = m_container.read(localLLMServiceProvider).resolveAuto();
    return effective == LocalLLMBackend::geminiNano;
}

void LocalLLMChip::refresh()
{
    // default catches auto_ and any other value, so every state gets a label.
    switch (m_container.read(localLLMBackendProvider).state()) {
    case LocalLLMBackend::geminiNano:
        setText(AppTr::t(QStringLiteral("backendShortOnDevice")));
        break;
    case LocalLLMBackend::cloud:
        setText(AppTr::t(QStringLiteral("backendShortCloud")));
        break;
    default:
        setText(AppTr::t(QStringLiteral("backendShortAuto")));
    }
    // The label width feeds sizeHint(), so the layout must be told the hint changed.
    updateGeometry();
    update();
}

QSize LocalLLMChip::sizeHint() const
{
    // Text width plus 58 px for the margins, the 16 px icon, the 14 px chevron and the gaps. For
    // example, a 40 px label gives a 98 × 32 chip.
    return QSize(fontMetrics().horizontalAdvance(text()) + 16 + 16 + 6 + 14 + 6, 32);
}

void LocalLLMChip::paintEvent(QPaintEvent *)
{
    const EchoColors &c = colors();
    const bool onDevice = hasOnDeviceLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on pixel centres so antialiasing keeps it crisp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // A corner radius of half the height turns the rectangle into a pill.
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    QColor iconColor, textColor, arrowColor;
    if (onDevice) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, QColor::fromRgba(AppColors::primary));
        g.setColorAt(1, QColor::fromRgba(AppColors::purple600));
        p.fillPath(path, g);
        iconColor = textColor = arrowColor = QColor::fromRgba(AppColors::white);
    } else {
        p.fillPath(path, c.surface);
        p.setPen(QPen(c.border, 1));
        p.drawPath(path);
        iconColor = textColor = c.textSecondary;
        arrowColor = c.textMuted;
    }
    // Layout left to right: 10 px margin, icon, 6 px gap, label, 4 px gap, chevron, each centred
    // vertically.
    int x = 10;
    const qreal dpr = devicePixelRatioF();
    p.drawPixmap(x, (height() - 16) / 2,
                 AppIcons::pixmap(onDevice ? QStringLiteral("bolt") : QStringLiteral("cloud"), iconColor, 16, dpr));
    x += 16 + 6;
    p.setPen(textColor);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    p.drawText(QRect(x, 0, textWidth, height()), Qt::AlignVCenter, text());
    x += textWidth + 4;
    p.drawPixmap(x, (height() - 14) / 2, AppIcons::pixmap(QStringLiteral("chevron_down"), arrowColor, 14, dpr));
}

} // namespace norvel
