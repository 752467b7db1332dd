#pragma once

#include "services/monthly_usage.h"

#include <QWidget>

class QVBoxLayout;

namespace norvel {

// The month's usage counts, grouped by where the work ran; the own-key group only once it counted.
class UsageCard : public QWidget
{
    Q_OBJECT
public:
    explicit UsageCard(QWidget *parent = nullptr);

    void setUsage(const MonthlyUsage &usage);
    // 999 → "999", 1550 → "1.6K", 1,000,000 → "1.0M" (rounded, not cut).
    static QString formatCount(qint64 n);
    bool ownKeyGroupShown() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVBoxLayout *m_rows;
};

} // namespace norvel
