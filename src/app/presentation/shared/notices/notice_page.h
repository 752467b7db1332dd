#pragma once

#include "services/admin_notice.h"

#include <QWidget>

class QAbstractButton;

namespace norvel {

// One notice of the banner: severity icon, title (one line) above body (two lines), a chevron, and the
// dismiss control: a close button for info and warning, Acknowledge for critical. Texts in the given
// language, drawn as plain text.
class NoticePage : public QWidget
{
    Q_OBJECT
public:
    NoticePage(AdminNotice notice, QString lang, QWidget *parent = nullptr);

    const AdminNotice &notice() const { return m_notice; }
    QString shownTitle() const { return m_notice.titleFor(m_lang); }
    QString shownBody() const { return m_notice.bodyFor(m_lang); }
    // The close button or the Acknowledge chip.
    QAbstractButton *dismissControl() const { return m_control; }

Q_SIGNALS:
    // The close button (info, warning) or Acknowledge (critical) was pressed.
    void dismissTapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    AdminNotice m_notice;
    QString m_lang;
    QAbstractButton *m_control;
};

} // namespace norvel
