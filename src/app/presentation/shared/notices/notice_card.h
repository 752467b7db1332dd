#pragma once

#include "services/admin_notice.h"

#include <QFrame>

class QLabel;

namespace norvel {

class NoticeLinkButton;

// One notice of the notifications screen: severity, the Archived badge, how long ago it was published,
// the whole title and body as plain text, and its link. No dismiss control; the card takes no taps.
class NoticeCard : public QFrame
{
    Q_OBJECT
public:
    NoticeCard(const AdminNotice &notice, const QString &lang, QWidget *parent = nullptr);

    // Short age of a publication time: "12m", "5h", "3d", then the date ("2025-03-09", from t's own
    // fields). Whole units, cut toward zero, so a time five minutes ahead reads "-5m".
    static QString formatPublished(const DateTime &t, qint64 nowUs);

    const AdminNotice &notice() const { return m_notice; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }
    QLabel *archivedBadge() const { return m_archived; }
    QLabel *publishedLabel() const { return m_published; }
    NoticeLinkButton *linkButton() const { return m_link; }

Q_SIGNALS:
    void linkOpenRequested(const QString &url);

private:
    AdminNotice m_notice;
    QLabel *m_title;
    QLabel *m_body;
    QLabel *m_archived = nullptr;
    QLabel *m_published = nullptr;
    NoticeLinkButton *m_link = nullptr;
};

} // namespace norvel
