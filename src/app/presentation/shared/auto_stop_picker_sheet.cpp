#include "presentation/shared/auto_stop_picker_sheet.h"

#include "config/auto_stop_notifier.h"
#include "config/auto_stop_options.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "presentation/shared/bottom_sheet.h"
#include "presentation/shared/picker_option_row.h"

#include <QVBoxLayout>

namespace norvel {

AutoStopPickerSheet::AutoStopPickerSheet(ProviderContainer &container, QWidget *parent)
    : SheetShell(AppTr::t(QStringLiteral("autoStopTimer")), QStringLiteral("timer"), new QWidget, 0.55, parent),
      m_container(container)
{
    auto *list = new QVBoxLayout(body());
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (const auto &[key, seconds] : autoStopOptions()) {
        auto *row = new PickerOptionRow(AppTr::t(key), {}, body());
        row->setObjectName(QString::number(seconds));
        const int s = seconds;
        connect(row, &QAbstractButton::clicked, this, [this, s] {
            // Not awaited: the recorder reads the limit when a recording starts.
            m_container.read(autoStopProvider).set(s);
            if (auto *sheet = BottomSheet::of(this))
                sheet->close();
        });
        list->addWidget(row);
        m_rows << row;
    }
    list->addStretch();
    connect(&m_container.read(autoStopProvider), &NotifierBase::changed, this, &AutoStopPickerSheet::refresh);
    connect(&m_container.read(appLocaleProvider), &NotifierBase::changed, this, &AutoStopPickerSheet::refresh);
    refresh();
}

void AutoStopPickerSheet::refresh()
{
    setTitle(AppTr::t(QStringLiteral("autoStopTimer")));
    const int current = m_container.read(autoStopProvider).state();
    const auto &options = autoStopOptions();
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setLabel(AppTr::t(options[i].first));
        m_rows[i]->setCurrent(options[i].second == current);
    }
}

} // namespace norvel
