#include "presentation/account/settings_segment.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"

#include <QLabel>

namespace norvel {

QWidget *SettingsSegment::create(ProviderContainer &, QWidget *parent)
{
    // Until the settings tab is in: say so rather than show empty rows.
    auto *l = new QLabel(AppTr::t(QStringLiteral("notAvailableYet")), parent);
    l->setObjectName(QStringLiteral("settingsPlaceholder"));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(120);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colors().textTertiary);
    l->setPalette(pal);
    return l;
}

} // namespace norvel
