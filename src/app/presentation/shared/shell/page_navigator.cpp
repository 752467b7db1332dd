/*
 * Keeps a stack of pages over a base widget in one stacked layout. The base sits at index 0 and is
 * never removed, so depth is the count minus one, and top() is null while only the base shows.
 * requestPop lets the top page refuse before pop removes it.
 */
#include "presentation/shared/shell/page_navigator.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QShortcut>
#include <QStackedLayout>

namespace norvel {

PageNavigator::PageNavigator(QWidget *base, QWidget *parent) : QWidget(parent), m_base(base)
{
    setObjectName(QStringLiteral("PageNavigator"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(base);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape fires only while focus is inside the navigator or one of its widgets, which is why
    // push gives focus to the new page.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &PageNavigator::requestPop);
}

PageNavigator *PageNavigator::of(const QWidget *w)
{
    // The search starts at the parent, so a navigator asked about itself returns the one that
    // encloses it.
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *nav = qobject_cast<PageNavigator *>(p))
            return nav;
    return nullptr;
}

void PageNavigator::push(QWidget *page)
{
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    page->setFocus();
    Q_EMIT pushed(page);
}

bool PageNavigator::pop(QWidget *page)
{
    QWidget *current = top();
    if (!current || (page && page != current))
        return false;
    m_stack->removeWidget(current);
    current->hide();
    // Deletion waits for the event loop, so a page that pops itself from one of its own slots is
    // not destroyed while that slot still runs.
    current->deleteLater();
    QWidget *below = m_stack->widget(m_stack->count() - 1);
    m_stack->setCurrentWidget(below);
    Q_EMIT popped();
    return true;
}

bool PageNavigator::requestPop()
{
    QWidget *current = top();
    if (!current)
        return false;
    QCloseEvent close;
    QCoreApplication::sendEvent(current, &close);
    // A new QCloseEvent starts out accepted, so the page stays only if its close handler calls
    // ignore().
    return close.isAccepted() && pop(current);
}

int PageNavigator::depth() const
{
    return m_stack->count() - 1;
}

QWidget *PageNavigator::top() const
{
    return depth() > 0 ? m_stack->widget(m_stack->count() - 1) : nullptr;
}

} // namespace norvel
