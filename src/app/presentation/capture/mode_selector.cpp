/*
 * Draws a pill split into two halves, the left for whisper and the right for the cloud mode, and
 * turns a left-button release into a tap on the half it lands in. A tap does not change the shown
 * mode: it calls onChanged with the new mode, and the highlight moves only once setMode is called.
 * A mode matching neither tab, such as speechToText, leaves both unselected. While consent is
 * declined, a tap on the right tab opens a dialog instead, and choosing its call to action emits
 * settingsRequested. Height is 36 pixels times the font scale.
 */
#include "presentation/capture/mode_selector.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/capture/capture_style.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/themed_dialog.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace norvel {

using CaptureStyle::rgba;

ModeSelector::ModeSelector(std::function<void(TranscriptionMode)> onChanged, QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("ModeSelector"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    // The starting height; setFontScale rescales it.
    setFixedHeight(36);
}

void ModeSelector::setMode(TranscriptionMode mode)
{
    m_mode = mode;
    update();
}

void ModeSelector::setFontScale(double scale)
{
    m_fontScale = scale;
    // Example: a scale of 1.25 gives a height of 45.
    setFixedHeight(qRound(36 * scale));
    update();
}

void ModeSelector::setConsentDeclined(bool declined)
{
    // An unchanged value needs no repaint.
    if (declined == m_consentDeclined)
        return;
    m_consentDeclined = declined;
    update();
}

QSize ModeSelector::sizeHint() const
{
    return {320, qRound(36 * m_fontScale)};
}

QSize ModeSelector::minimumSizeHint() const
{
    return {120, qRound(36 * m_fontScale)};
}

QRect ModeSelector::tabRect(int index) const
{
    // An odd width gives the extra pixel to the right tab: 321 splits into 160 and 161.
    const int half = width() / 2;
    return index == 0 ? QRect(0, 0, half, height()) : QRect(half, 0, width() - half, height());
}

void ModeSelector::tapTab(int index)
{
    // Only the cloud tab is blocked; whisper stays tappable.
    if (index == 1 && consentDeclined()) {
        unawaited(showDeclinedDialog());
        return;
    }
    if (m_onChanged)
        m_onChanged(index == 0 ? TranscriptionMode::whisper : TranscriptionMode::gemini);
}

QCoro::Task<void> ModeSelector::showDeclinedDialog()
{
    // Both pointers are guarded because the widget or the dialog can be gone when the await
    // resumes; each is checked afterwards.
    QPointer<ModeSelector> self(this);
    QPointer<ThemedDialog> dialog = new ThemedDialog(this);
    dialog->setIcon(QStringLiteral("cloud_off"), rgba(AppColors::error));
    dialog->setTitle(AppTr::t(QStringLiteral("consentDeclinedDialogTitle")));
    dialog->setMessage(AppTr::t(QStringLiteral("consentDeclinedDialogBody")));
    dialog->addAction(AppTr::t(QStringLiteral("cancel")), false);
    dialog->addAction(AppTr::t(QStringLiteral("consentDeclinedDialogCta")), true, rgba(AppColors::primary));
    // Only the call-to-action was added with true, so only it leads to the settings; cancel or an
    // empty answer does nothing.
    const std::optional<QVariant> answer = co_await dialog->run();
    // Deletion goes through the event loop, and only if the dialog still exists.
    if (dialog)
        dialog->deleteLater();
    if (self && answer && answer->toBool())
        Q_EMIT self->settingsRequested();
}

void ModeSelector::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    // Any release inside the bar but outside the left half counts as the right tab.
    tapTab(tabRect(0).contains(e->position().toPoint()) ? 0 : 1);
}

void ModeSelector::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const EchoColors &c = colors();
    // The half-pixel inset keeps the 1-pixel border on pixel centres; the radius of half the
    // height rounds the ends.
    const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = height() / 2.0;
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surface);
    p.drawRoundedRect(bar, radius, radius);

    const bool declined = consentDeclined();
    struct Tab
    {
        TranscriptionMode mode;
        QString label;
        QString icon;
    };
    const Tab tabs[2] = {
        {TranscriptionMode::whisper, AppTr::t(QStringLiteral("whisper")), QStringLiteral("chip")},
        {TranscriptionMode::gemini, AppTr::t(QStringLiteral("gemini")),
         declined ? QStringLiteral("cloud_off") : QStringLiteral("cloud")},
    };
    const int iconSize = qRound(14 * m_fontScale);
    for (int i = 0; i < 2; ++i) {
        const bool selected = tabs[i].mode == m_mode;
        // Only the right tab is struck, and only while consent is declined.
        const bool struck = i == 1 && declined;
        const QRectF area = QRectF(tabRect(i)).adjusted(3, 3, -3, -3);
        p.save();
        // An unselected struck tab is faded; a selected one keeps full opacity and ends its
        // gradient in the error colour instead.
        if (struck && !selected)
            p.setOpacity(0.4);
        if (selected) {
            QLinearGradient g(area.topLeft(), area.topRight());
            g.setColorAt(0, rgba(AppColors::primary));
            g.setColorAt(1, rgba(struck ? AppColors::error : AppColors::purple600));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(area, area.height() / 2, area.height() / 2);
        }
        const QColor fg = selected ? QColor::fromRgba(AppColors::white) : c.textTertiary;
        QFont f = CaptureStyle::font(13 * m_fontScale, selected ? QFont::DemiBold : QFont::Normal);
        f.setStrikeOut(struck);
        const QFontMetricsF fm(f);
        // Room for the label is the tab less the icon, a 6-pixel gap and 12 of padding, clamped to
        // 0 on narrow tabs.
        const double maxText = area.width() - iconSize - 6 - 12;
        const QString text = fm.elidedText(tabs[i].label, Qt::ElideRight, std::max(0.0, maxText));
        const double contentW = iconSize + 6 + fm.horizontalAdvance(text);
        // Icon and label are centred together as one block.
        double x = area.center().x() - contentW / 2;
        p.drawPixmap(QPointF(x, area.center().y() - iconSize / 2.0),
                     AppIcons::pixmap(tabs[i].icon, fg, iconSize, devicePixelRatioF()));
        x += iconSize + 6;
        p.setFont(f);
        p.setPen(fg);
        // The box is 2 pixels wider than the measured advance so rounding does not clip the last
        // glyph.
        p.drawText(QRectF(x, area.top(), fm.horizontalAdvance(text) + 2, area.height()), Qt::AlignVCenter,
                   inOwnDirection(text));
        p.restore();
    }
}

} // namespace norvel
