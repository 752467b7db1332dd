#pragma once

#include "presentation/shared/notices/notice_actions.h"
#include "services/admin_notice.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace norvel {

class NoticeDotsRow;
class NoticePage;

// The strip of current admin notices at the top of the home shell. Takes no room without notices; with
// more than one it pages on by itself every 6 s (a pointer going down holds it for 4 s) and shows dots.
// A tap on a page opens the notice's sheet; an info notice is dismissed at once, a warning after a
// question, a critical notice only acknowledged.
class AdminNoticeBanner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageHeight = 84;
    static constexpr int rotateMs = 6000;
    static constexpr int pauseMs = 4000;
    static constexpr int slideMs = 360;

    explicit AdminNoticeBanner(NoticeActions actions, QWidget *parent = nullptr);
    ~AdminNoticeBanner() override;

    // The notices to show, in the UI language lang; the pages are rebuilt only when either changed.
    void setNotices(const QList<AdminNotice> &list, const QString &lang);

    // 84 × the text scale, the scale held to 1.0 … 2.0.
    static int pageAreaHeight(double textScale);

    int currentIndex() const { return m_index; }
    int count() const { return m_pages.size(); }
    QList<NoticePage *> pages() const { return m_pages; }
    NoticePage *currentPage() const { return m_pages.value(m_index); }
    NoticeDotsRow *dots() const { return m_dots; }
    bool paused() const { return m_paused; }
    QTimer &rotationTimer() { return m_rotation; }

    // Shows a page over 360 ms (the paged view's own moves and swipes).
    void animateTo(int index);
    // What a tap on a page does.
    [[nodiscard]] QCoro::Task<void> openSheet(AdminNotice notice);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void layoutPages();
    void setIndex(int index);
    void restartAutoRotate();
    void pauseAutoRotate();
    [[nodiscard]] QCoro::Task<void> dismissTapped(AdminNotice notice);

    NoticeActions m_actions;
    QWidget *m_area;
    NoticeDotsRow *m_dots;
    QList<NoticePage *> m_pages;
    QList<AdminNotice> m_shown;
    QString m_shownLang;
    int m_index = 0;
    double m_offset = 0; // in pages
    QTimer m_rotation;
    QVariantAnimation m_slide;
    bool m_paused = false;
    QPoint m_pressAt;
    bool m_pressed = false;
};

} // namespace norvel
