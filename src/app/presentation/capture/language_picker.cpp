/*
 * Draws the recording-language chip as a pill with a globe icon at the left, the language's name
 * in the middle and a drop-down arrow at the right, and opens the language sheet on a left-button
 * release inside it. setLanguage and setFontScale both change what sizeHint measures, so each
 * calls updateGeometry before repainting. The sheet's languageChosen signal is forwarded unchanged
 * as this widget's own; the picker does not store the choice, so the chip shows it only once
 * setLanguage is called with it.
 */
#include "presentation/capture/language_picker.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/capture/capture_style.h"
#include "presentation/capture/recording_language_sheet.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"

#include <QMouseEvent>
#include <QPainter>

namespace norvel {

LanguagePicker::LanguagePicker(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LanguagePicker"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Repaints on a theme change, since paintEvent reads every colour from colors() at paint time.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void LanguagePicker::setLanguage(const RecordingLanguage &language)
{
    m_language = language;
    updateGeometry();
    update();
}

QString LanguagePicker::text() const
{
    const RecordingLanguage &l = m_language;
    // The automatic entry shows the translated autoDetect string instead of its displayName.
    return l.id == QLatin1String("auto") ? AppTr::t(QStringLiteral("autoDetect")) : l.displayName;
}

void LanguagePicker::setFontScale(double scale)
{
    m_fontScale = scale;
    updateGeometry();
    update();
}

QFont LanguagePicker::labelFont() const
{
    return CaptureStyle::font(13 * m_fontScale, QFont::Medium);
}

QSize LanguagePicker::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    // Width is the label's advance plus 80 pixels for both icons and padding; height is the line
    // height plus 14, at least 32. Example: a 60-pixel name with a 16-pixel line gives 140 × 32.
    return {fm.horizontalAdvance(text()) + 80, std::max(32, fm.height() + 14)};
}

QSize LanguagePicker::minimumSizeHint() const
{
    // A minimum width of 80 lets a long name elide instead of forcing the chip wider.
    return {80, sizeHint().height()};
}

void LanguagePicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const EchoColors &c = colors();
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surface);
    // The half-pixel inset puts the 1-pixel border on pixel centres so it is not cut at the edges;
    // a radius of half the height makes the ends round.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const int icon = qRound(16 * m_fontScale);
    const qreal dpr = devicePixelRatioF();
    p.drawPixmap(QPointF(12, (height() - icon) / 2.0),
                 AppIcons::pixmap(QStringLiteral("globe"), c.textSecondary, icon, dpr));
    p.drawPixmap(QPointF(width() - 12 - icon, (height() - icon) / 2.0),
                 AppIcons::pixmap(QStringLiteral("arrow_drop_down"), c.textSecondary, icon, dpr));
    p.setFont(labelFont());
    p.setPen(c.textPrimary);
    // The text box starts 6 pixels after the left icon and is inset by the same amount on the
    // right, so it stays clear of the arrow.
    const QRect textRect(12 + icon + 6, 0, width() - 2 * (12 + icon + 6), height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               inOwnDirection(QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, textRect.width())));
}

void LanguagePicker::mouseReleaseEvent(QMouseEvent *e)
{
    // Only a left-button release that lands inside the chip opens the sheet; dragging off before
    // release cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        unawaited(showPicker());
}

QCoro::Task<void> LanguagePicker::showPicker()
{
    BottomSheetOptions options;
    options.paintPanel = false;
    options.scrollControlled = true;
    // The sheet is given the current language's id.
    auto *sheet = new RecordingLanguageSheet(m_language.id);
    connect(sheet, &RecordingLanguageSheet::languageChosen, this, &LanguagePicker::languageChosen);
    co_await BottomSheet::show(this, sheet, options);
}

} // namespace norvel
