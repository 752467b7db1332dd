/*
 * Lays out a stack of three pages above a bar of three checkable buttons whose group ids equal the
 * page indices, so a click switches the page directly. The first page is a bare widget with no
 * content. Other code switches tabs through the requested-tab notifier: the shell moves to the
 * requested index and then clears the request, ignoring negative states.
 */
#include "presentation/shared/home_shell.h"

#include "config/requested_tab_notifier.h"
#include "core/l10n/app_tr.h"
#include "presentation/account/account_screen.h"
#include "presentation/memories/memories_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace norvel {

HomeShell::HomeShell(ProviderContainer &container, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HomeShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pages = new QStackedWidget(this);
    auto *record = new QWidget(m_pages);
    record->setObjectName(QStringLiteral("CaptureScreen"));
    m_pages->addWidget(record);
    m_pages->addWidget(new MemoriesScreen(m_pages));
    m_pages->addWidget(new AccountScreen(m_pages));
    layout->addWidget(m_pages, 1);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    m_tabs = new QButtonGroup(this);
    const QStringList labels = {AppTr::t(QStringLiteral("record")), AppTr::t(QStringLiteral("notes")),
                                AppTr::t(QStringLiteral("more"))};
    for (int i = 0; i < labels.size(); ++i) {
        auto *b = new QPushButton(labels[i], bar);
        b->setCheckable(true);
        b->setFlat(true);
        m_tabs->addButton(b, i);
        barLayout->addWidget(b);
    }
    // The stack starts on index 0, so the first button is checked to match it.
    m_tabs->button(0)->setChecked(true);
    connect(m_tabs, &QButtonGroup::idClicked, m_pages, &QStackedWidget::setCurrentIndex);
    layout->addWidget(bar);

    auto &requested = container.read(requestedTabProvider);
    connect(&requested, &NotifierBase::changed, this, [this, r = &requested] {
        if (r->state() < 0)
            return;
        setCurrentTab(r->state());
        // The request is consumed once handled, so the same tab can be asked for again later.
        r->clear();
    });
}

int HomeShell::currentTab() const
{
    return m_pages->currentIndex();
}

void HomeShell::setCurrentTab(int index)
{
    // Out-of-range indices are ignored; the group holds buttons only for ids 0 to 2.
    if (index < 0 || index >= m_pages->count())
        return;
    m_pages->setCurrentIndex(index);
    // setCurrentIndex on the stack does not touch the bar, so the matching button is checked here
    // too.
    m_tabs->button(index)->setChecked(true);
}

} // namespace norvel
