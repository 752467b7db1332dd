#pragma once

#include <QWidget>

#include <optional>

namespace norvel {

// The pill naming the analysis tier of a note; an empty zero-size box for no or an unknown tier.
class TierChip : public QWidget
{
    Q_OBJECT
public:
    explicit TierChip(const std::optional<QString> &tier, QWidget *parent = nullptr);

    void setTier(const std::optional<QString> &tier);
    bool isEmpty() const { return m_label.isEmpty(); }
    QString label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont labelFont() const;

    std::optional<QString> m_tier;
    QString m_label;
};

} // namespace norvel
