#pragma once

#include <QWidget>

class QStackedWidget;
class QButtonGroup;

namespace norvel {

class ProviderContainer;

// The home shell with its three tabs: Record, Notes and More.
class HomeShell : public QWidget
{
    Q_OBJECT
public:
    explicit HomeShell(ProviderContainer &container, QWidget *parent = nullptr);

    int currentTab() const;
    void setCurrentTab(int index);

private:
    QStackedWidget *m_pages;
    QButtonGroup *m_tabs;
};

} // namespace norvel
