/*
 * Shows one or two icon-and-text rows describing the chosen transcription mode. retranslate
 * rebuilds fonts, colours, icons and texts from m_mode, m_fontScale and the current theme, so
 * setMode, setFontScale and a theme change all go through it. The second row is shown only for
 * modes with a caveat; while it is hidden, secondLine returns empty rather than the label's old
 * text.
 */
#include "presentation/capture/mode_description.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/capture/capture_style.h"
#include "presentation/shared/kit/app_icons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvel {

using CaptureStyle::rgba;

namespace {
// Returns a row and hands its icon and text labels back through the reference parameters; the icon
// is top-aligned so it stays beside the first line when the text wraps.
QWidget *row(QWidget *parent, QLabel *&icon, QLabel *&text)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    icon = new QLabel(w);
    icon->setAlignment(Qt::AlignTop);
    text = CaptureStyle::plainLabel(w, true);
    l->addWidget(icon, 0, Qt::AlignTop);
    l->addWidget(text, 1);
    return w;
}
} // namespace

ModeDescription::ModeDescription(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ModeDescription"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(row(this, m_icon1, m_text1));
    m_row2 = row(this, m_icon2, m_text2);
    layout->addWidget(m_row2);
    // Colours and icon pixmaps are set once per call, so a theme change has to rebuild them.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &ModeDescription::retranslate);
    retranslate();
}

void ModeDescription::setMode(TranscriptionMode mode)
{
    m_mode = mode;
    retranslate();
}

void ModeDescription::setFontScale(double scale)
{
    m_fontScale = scale;
    retranslate();
}

QString ModeDescription::firstLine() const
{
    return m_text1->text();
}

QString ModeDescription::secondLine() const
{
    // A hidden row keeps its previous text, so visibility decides what is reported.
    return m_row2->isHidden() ? QString() : m_text2->text();
}

void ModeDescription::retranslate()
{
    const EchoColors &c = colors();
    const double size = 11 * m_fontScale;
    // Example: a font scale of 1.2 gives text size 13.2 and 16-pixel icons, from qRound(15.6).
    const int iconSize = qRound(13 * m_fontScale);
    const qreal dpr = devicePixelRatioF();
    m_text1->setFont(CaptureStyle::font(size));
    CaptureStyle::setTextColor(m_text1, c.textMuted);
    QString icon1, text1, icon2, text2;
    // The whisper caveat keeps these defaults; the speechToText warning overrides them with the
    // error colour and medium weight.
    QColor color2 = c.textTertiary;
    QFont font2 = CaptureStyle::font(size, QFont::Normal, true);
    switch (m_mode) {
    // Gemini has no second text, so its row is hidden below.
    case TranscriptionMode::gemini:
        icon1 = QStringLiteral("cloud");
        text1 = AppTr::t(QStringLiteral("geminiDesc"));
        break;
    case TranscriptionMode::whisper:
        icon1 = QStringLiteral("chip");
        text1 = AppTr::t(QStringLiteral("whisperDesc"));
        icon2 = QStringLiteral("schedule");
        text2 = AppTr::t(QStringLiteral("whisperSpeedHint"));
        break;
    case TranscriptionMode::speechToText:
        icon1 = QStringLiteral("smartphone");
        text1 = AppTr::t(QStringLiteral("liveSTTDesc"));
        icon2 = QStringLiteral("warning");
        text2 = AppTr::t(QStringLiteral("liveSTTLanguageWarning"));
        color2 = rgba(AppColors::error);
        font2 = CaptureStyle::font(size, QFont::Medium);
        break;
    }
    m_icon1->setPixmap(AppIcons::pixmap(icon1, c.textMuted, iconSize, dpr));
    m_text1->setText(text1);
    m_row2->setVisible(!text2.isEmpty());
    // The second row is updated only when shown; while hidden its labels keep their previous
    // content.
    if (!text2.isEmpty()) {
        m_icon2->setPixmap(AppIcons::pixmap(icon2, color2, iconSize, dpr));
        m_text2->setText(text2);
        m_text2->setFont(font2);
        CaptureStyle::setTextColor(m_text2, color2);
    }
}

} // namespace norvel
