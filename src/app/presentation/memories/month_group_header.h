#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace norvel {

// The row that opens and closes one older month: a chevron that turns while open, the month label
// and the number of notes in the group.
class MonthGroupHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int turnMs = 200;

    MonthGroupHeader(QString monthKey, QWidget *parent = nullptr);

    void set(const QString &label, int count, bool open);
    QString monthKey() const { return m_key; }
    QString label() const { return m_label; }
    int count() const { return m_count; }
    bool isOpen() const { return m_open; }
    std::function<void()> onTap;

    QSize sizeHint() const override { return QSize(300, 44); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QString m_key;
    QString m_label;
    int m_count = 0;
    bool m_open = false;
    bool m_initialised = false;
    double m_turn = 0; // 0 closed, 1 a quarter turn
    QVariantAnimation m_anim;
};

} // namespace norvel
