#include "presentation/shared/language_picker_sheet.h"

#include "core/l10n/app_language_names.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "presentation/shared/bottom_sheet.h"
#include "presentation/shared/picker_option_row.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace norvel {

LanguagePickerSheet::LanguagePickerSheet(ProviderContainer &container, QWidget *parent)
    : SheetShell(AppTr::t(QStringLiteral("language")), QStringLiteral("translate"), new QScrollArea, 0.7, parent),
      m_container(container)
{
    auto *scroll = static_cast<QScrollArea *>(body());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (const auto &[code, name] : appLanguageNames()) {
        auto *row = new PickerOptionRow(name, {}, inner);
        row->setObjectName(code);
        const QString c = code;
        connect(row, &QAbstractButton::clicked, this, [this, c] { choose(c); });
        list->addWidget(row);
        m_rows << row;
    }
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false); // setWidget turned it on; the shell paints the surface
    connect(&m_container.read(appLocaleProvider), &NotifierBase::changed, this, &LanguagePickerSheet::refresh);
    refresh();
}

QCoro::Task<void> LanguagePickerSheet::choose(QString code)
{
    QPointer<LanguagePickerSheet> self(this);
    co_await m_container.read(appLocaleProvider).set(code);
    if (!self)
        co_return;
    if (auto *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
        sheet->close();
}

void LanguagePickerSheet::refresh()
{
    setTitle(AppTr::t(QStringLiteral("language")));
    const QString current = m_container.read(appLocaleProvider).state();
    for (auto *row : m_rows)
        row->setCurrent(row->objectName() == current);
}

} // namespace norvel
