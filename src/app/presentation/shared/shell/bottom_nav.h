#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace norvel {

class NavItem;

// The bottom bar: Record, Notes and More, three cells of equal width.
class BottomNav : public QWidget
{
    Q_OBJECT
public:
    BottomNav(int currentIndex, std::function<void(int)> onTap, QWidget *parent = nullptr);

    void setCurrentIndex(int index);
    int currentIndex() const { return m_currentIndex; }
    NavItem *item(int index) const { return m_items.value(index); }
    // Labels follow the UI language.
    void retranslate();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_currentIndex;
    std::function<void(int)> m_onTap;
    QList<NavItem *> m_items;
};

} // namespace norvel
