#pragma once

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace norvel {

// The page stack over the home shell: pages (trash, note detail, ...) are pushed over the tabs and
// popped with Back or Escape, while the tabs underneath stay alive with their state.
class PageNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit PageNavigator(QWidget *base, QWidget *parent = nullptr);

    // The navigator a widget sits in, or nullptr.
    static PageNavigator *of(const QWidget *w);

    // Shows the page over everything below it; the navigator owns it from here.
    void push(QWidget *page);
    // Removes the top page (only when it is the given one, if a page is given); false when nothing was popped.
    bool pop(QWidget *page = nullptr);
    // Escape: asks the top page to close (a close event) and pops it when it agrees. A page that ignores
    // the event stays, and pops itself once it is ready to go.
    bool requestPop();

    int depth() const;
    QWidget *top() const;
    QWidget *base() const { return m_base; }

Q_SIGNALS:
    void pushed(QWidget *page);
    void popped();

private:
    QWidget *m_base;
    QStackedLayout *m_stack;
};

} // namespace norvel
