/*
 * Builds a picker sheet from a Spec. It makes one PickerOptionRow per option, placed inside a
 * scroll area or a plain body with a stretch, and marks the row that matches current(). A click
 * runs choose(), which calls the Spec's store and closes the enclosing bottom sheet either at once
 * or after the store finishes. refresh() reads the title, the labels and the current mark again;
 * it runs on construction and whenever a watched notifier changes.
 */
#include "presentation/shared/kit/option_picker_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/utils/notifier.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/picker_option_row.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace norvel {

namespace {

QWidget *newBody(bool scrolls)
{
    if (scrolls)
        return SheetParts::rowScroller(nullptr);
    return new QWidget;
}

} // namespace

OptionPickerSheet::OptionPickerSheet(Spec spec, QWidget *parent)
    : SheetShell(AppTr::t(spec.titleKey), spec.icon, newBody(spec.scrolls), spec.maxHeightFraction, parent),
      m_spec(std::move(spec))
{
    QWidget *inner = body();
    // When the sheet scrolls, body() is the QScrollArea made by newBody, so the rows go into a new
    // inner widget that is handed to the scroll area afterwards.
    auto *scroll = m_spec.scrolls ? static_cast<QScrollArea *>(body()) : nullptr;
    if (scroll) {
        inner = new QWidget;
    }
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (const Option &o : m_spec.options) {
        const QString text = m_spec.translatedLabels ? AppTr::t(o.label) : o.label;
        auto *row = new PickerOptionRow(text, o.icon, inner);
        row->setObjectName(o.id);
        connect(row, &QAbstractButton::clicked, this, [this, id = o.id] { unawaited(choose(id)); });
        list->addWidget(row);
        m_rows << row;
    }
    if (scroll) {
        scroll->setWidget(inner);
        inner->setAutoFillBackground(false); // setWidget turned it on; the shell paints the surface
    } else {
        // Without scrolling, the stretch keeps the rows packed at the top of a taller body.
        list->addStretch();
    }
    for (NotifierBase *n : m_spec.watched)
        connect(n, &NotifierBase::changed, this, &OptionPickerSheet::refresh);
    refresh();
}

QCoro::Task<void> OptionPickerSheet::choose(QString id)
{
    auto stored = m_spec.store(id);
    if (!m_spec.closeAfterStored) {
        unawaited(std::move(stored));
        if (auto *sheet = BottomSheet::of(this))
            sheet->close();
        co_return;
    }
    // The sheet may be destroyed while the store runs; the guard stops this coroutine from
    // touching it afterwards, and a close already under way is not repeated.
    QPointer<OptionPickerSheet> self(this);
    co_await std::move(stored);
    if (!self)
        co_return;
    if (auto *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
        sheet->close();
}

void OptionPickerSheet::refresh()
{
    setTitle(AppTr::t(m_spec.titleKey));
    const QString current = m_spec.current();
    // Rows and options share indices because the rows were appended in option order.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_spec.translatedLabels)
            m_rows[i]->setLabel(AppTr::t(m_spec.options[i].label));
        m_rows[i]->setCurrent(m_spec.options[i].id == current);
    }
}

} // namespace norvel
