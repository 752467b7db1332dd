#pragma once

#include "presentation/shared/notices/notice_actions.h"
#include "services/admin_notice.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

namespace norvel {

class NoticeLinkButton;

// The whole of one banner notice in a draggable sheet: severity, publication time, title, body, its link,
// and Dismiss (with Cancel) or, for a critical notice, Acknowledge only.
class NoticeDetailSheet : public QWidget
{
    Q_OBJECT
public:
    NoticeDetailSheet(NoticeActions actions, AdminNotice notice, const QString &lang, QWidget *parent = nullptr);

    // Opens the sheet over the window of context at half its height (dragged between 30 % and 90 %);
    // completes when it closes.
    [[nodiscard]] static QCoro::Task<void> open(QWidget *context, NoticeActions actions, AdminNotice notice,
                                                QString lang);

    // "2025-03-09 14:05": the publication time in local time.
    static QString publishedText(const DateTime &t);

    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }
    QLabel *publishedLabel() const { return m_published; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *mainButton() const { return m_main; }
    NoticeLinkButton *linkButton() const { return m_link; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    [[nodiscard]] QCoro::Task<void> dismissAndClose();

    NoticeActions m_actions;
    AdminNotice m_notice;
    QLabel *m_title;
    QLabel *m_body;
    QLabel *m_published = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_main;
    NoticeLinkButton *m_link = nullptr;
};

} // namespace norvel
