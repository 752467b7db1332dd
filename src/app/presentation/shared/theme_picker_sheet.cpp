#include "presentation/shared/theme_picker_sheet.h"

#include "config/theme_mode_notifier.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "presentation/shared/bottom_sheet.h"
#include "presentation/shared/picker_option_row.h"

#include <QVBoxLayout>

namespace norvel {

namespace {

struct ThemeOption
{
    ThemeMode mode;
    const char *key;
    const char *icon;
};

const ThemeOption kOptions[] = {
    {ThemeMode::system, "systemTheme", "brightness_auto"},
    {ThemeMode::light, "lightMode", "sun"},
    {ThemeMode::dark, "darkMode", "moon"},
};

} // namespace

ThemePickerSheet::ThemePickerSheet(ProviderContainer &container, QWidget *parent)
    : SheetShell(AppTr::t(QStringLiteral("theme")), QStringLiteral("moon_outline"), new QWidget, 0.55, parent),
      m_container(container)
{
    auto *list = new QVBoxLayout(body());
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (const auto &o : kOptions) {
        auto *row = new PickerOptionRow(AppTr::t(QString::fromLatin1(o.key)), QString::fromLatin1(o.icon), body());
        row->setObjectName(themeModeName(o.mode));
        const ThemeMode mode = o.mode;
        connect(row, &QAbstractButton::clicked, this, [this, mode] {
            // Not awaited: the theme changes as soon as the notifier publishes.
            m_container.read(themeModeProvider).set(mode);
            if (auto *sheet = BottomSheet::of(this))
                sheet->close();
        });
        list->addWidget(row);
        m_rows << row;
    }
    list->addStretch();
    auto &theme = m_container.read(themeModeProvider);
    connect(&theme, &NotifierBase::changed, this, &ThemePickerSheet::refresh);
    connect(&m_container.read(appLocaleProvider), &NotifierBase::changed, this, &ThemePickerSheet::refresh);
    refresh();
}

void ThemePickerSheet::refresh()
{
    setTitle(AppTr::t(QStringLiteral("theme")));
    const ThemeMode current = m_container.read(themeModeProvider).state();
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setLabel(AppTr::t(QString::fromLatin1(kOptions[i].key)));
        m_rows[i]->setCurrent(kOptions[i].mode == current);
    }
}

} // namespace norvel
