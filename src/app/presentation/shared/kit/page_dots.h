#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace norvel {

// One dot per page; the current one is wide and red. Width and colour move over 300 ms.
class PageDots : public QWidget
{
    Q_OBJECT
public:
    PageDots(int count, int current, QWidget *parent = nullptr);

    void setCurrent(int index);
    int current() const { return m_current; }
    int count() const { return m_count; }
    // The width a dot is heading for.
    int targetWidth(int index) const { return index == m_current ? 24 : 8; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_count;
    int m_current;
    int m_previous;
    double m_t = 1;
    QVariantAnimation m_anim;
};

} // namespace norvel
