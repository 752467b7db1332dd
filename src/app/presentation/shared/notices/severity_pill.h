#pragma once

#include "services/admin_notice.h"

#include <QWidget>

namespace norvel {

// A notice's severity as a rounded pill: its icon and its name in upper case (*WARNING*).
class SeverityPill : public QWidget
{
    Q_OBJECT
public:
    explicit SeverityPill(AdminNoticeSeverity severity, QWidget *parent = nullptr);

    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont pillFont() const;

    AdminNoticeSeverity m_severity;
};

} // namespace norvel
