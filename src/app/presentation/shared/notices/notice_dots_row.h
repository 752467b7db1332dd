#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace norvel {

// The page dots under the notice banner: the current one 14 × 5, the others 5 × 5; moves over 220 ms.
class NoticeDotsRow : public QWidget
{
    Q_OBJECT
public:
    explicit NoticeDotsRow(QWidget *parent = nullptr);

    void setPages(int count, int current);
    int count() const { return m_count; }
    int current() const { return m_current; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_count = 0;
    int m_current = 0;
    int m_previous = 0;
    double m_t = 1;
    QVariantAnimation m_anim;
};

} // namespace norvel
