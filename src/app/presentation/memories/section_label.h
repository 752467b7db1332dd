#pragma once

#include <QWidget>

namespace norvel {

// The heading of the pinned section: a small pin, "PINNED" and the count.
class SectionLabel : public QWidget
{
    Q_OBJECT
public:
    explicit SectionLabel(QWidget *parent = nullptr);
    void setCount(int count);
    int count() const { return m_count; }
    QSize sizeHint() const override { return QSize(200, 28); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_count = 0;
};

} // namespace norvel
