/*
 * Builds the help page as a centred plain-text label saying it is not available yet, painted in
 * the theme's background and tertiary text colours.
 */
#include "presentation/account/help_segment.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"

#include <QLabel>

namespace norvel {

QWidget *HelpSegment::create(ProviderContainer &)
{
    auto *l = new QLabel(AppTr::t(QStringLiteral("notAvailableYet")));
    l->setObjectName(QStringLiteral("helpPlaceholder"));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    // Without auto-fill, the Window colour set below would not be painted.
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, colors().background);
    pal.setColor(QPalette::WindowText, colors().textTertiary);
    l->setPalette(pal);
    return l;
}

} // namespace norvel
