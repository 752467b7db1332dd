/*
 * Builds two radio options, each with a hint line below it, followed by an acknowledgement check
 * box. The transcript option starts checked. scope() reads the full-note radio.
 * bindTranslateButton ties an outside button's enabled state and colour to the check box and
 * re-applies them when the theme changes. Both radios share one parent, so Qt's default
 * auto-exclusive behaviour lets only one of them be checked.
 */
#include "presentation/memories/translation_scope_dialog.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace norvel {

TranslationScopeDialog::TranslationScopeDialog(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // hintColor: a fixed colour, or none for the theme's secondary text.
    auto option = [&](const QString &key, const QString &hintKey, std::optional<QRgb> hintColor) {
        auto *radio = new QRadioButton(AppTr::t(key), this);
        auto *hint = SheetParts::plainLabel(AppTr::t(hintKey), this);
        // The hint is indented 24 px under its radio and spaced 6 px from whatever follows.
        hint->setContentsMargins(24, 0, 0, 6);
        followTheme(radio, [radio, hint, hintColor] {
            radio->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colors().textPrimary.name()));
            SheetParts::setTextColor(hint, hintColor ? QColor::fromRgba(*hintColor) : colors().textSecondary);
        });
        v->addWidget(radio);
        v->addWidget(hint);
        return radio;
    };
    m_transcript = option(QStringLiteral("translateScopeTranscript"), QStringLiteral("translateScopeTranscriptHint"),
                          std::nullopt);
    // The full-note hint keeps the fixed error colour in every theme. The transcript hint follows
    // the theme's secondary text colour.
    m_full = option(QStringLiteral("translateScopeFullNote"), QStringLiteral("translateScopeFullNoteHint"),
                    AppColors::error);
    m_transcript->setChecked(true);
    m_ack = new QCheckBox(AppTr::t(QStringLiteral("translateScopeAcknowledge")), this);
    followTheme(m_ack,
                [b = m_ack] { b->setStyleSheet(QStringLiteral("color: %1;").arg(colors().textSecondary.name())); });
    v->addWidget(m_ack);
}

TranslationScope TranslationScopeDialog::scope() const
{
    // Any state other than a checked full-note radio counts as transcript only.
    return m_full->isChecked() ? TranslationScope::fullNote : TranslationScope::transcriptOnly;
}

void TranslationScopeDialog::bindTranslateButton(QPushButton *button)
{
    auto apply = [button](bool on) {
        button->setEnabled(on);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                             "padding: 8px 12px; font-weight: 600; }")
                                  .arg(on ? QColor::fromRgba(AppColors::secondary).name() : colors().textMuted.name()));
    };
    // The button starts disabled to match the unticked box. From then on, every toggle enables or
    // disables it.
    apply(false);
    connect(m_ack, &QCheckBox::toggled, button, apply);
    // The disabled colour comes from the theme, so a theme switch re-applies the current tick
    // state. Using the button as context ends the connection when the button is destroyed.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, button,
            [apply, ack = m_ack] { apply(ack->isChecked()); });
}

} // namespace norvel
