/*
 * Shows a prefix and then a fixed word as a rich-text label, with one coloured span per piece.
 * Capital letters take the primary accent; the prefix and the other letters take a neutral that
 * depends on whether the theme is dark. runs() builds the coloured pieces and rebuild() turns them
 * into HTML, once at construction and again on each theme change.
 */
#include "presentation/shared/kit/quobrin_text.h"

#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"

namespace norvel {

QuObRiNText::QuObRiNText(const QString &prefix, double fontSize, double letterSpacing, QWidget *parent)
    : QLabel(parent), m_prefix(prefix)
{
    QFont f = font();
    f.setPixelSize(qRound(fontSize));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    setFont(f);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &QuObRiNText::rebuild);
    rebuild();
}

QList<QPair<QString, QColor>> QuObRiNText::runs() const
{
    const bool dark = ThemeController::instance().current().isDark();
    const QColor neutral = dark ? AppColors::withAlpha(AppColors::white, qRound(0.70 * 255))
                                : AppColors::withAlpha(AppColors::black, qRound(0.87 * 255));
    const QColor accent = QColor::fromRgba(AppColors::primary);
    QList<QPair<QString, QColor>> out{{m_prefix, neutral}};
    // Each letter of the word is its own run, so the colour can change from one letter to the
    // next.
    for (const QChar ch : QStringLiteral("QuObRiN"))
        out.append({QString(ch), ch.isUpper() ? accent : neutral});
    return out;
}

void QuObRiNText::rebuild()
{
    QString html;
    for (const auto &[text, color] : runs()) {
        // Text is HTML-escaped and its whitespace kept; alpha is written to two decimals, e.g.
        // 179/255 gives 0.70.
        html += QStringLiteral("<span style=\"color:rgba(%1,%2,%3,%4);white-space:pre\">%5</span>")
                    .arg(color.red())
                    .arg(color.green())
                    .arg(color.blue())
                    .arg(color.alphaF(), 0, 'f', 2)
                    .arg(text.toHtmlEscaped());
    }
    setText(html);
}

} // namespace norvel
