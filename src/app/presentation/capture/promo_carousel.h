#pragma once

#include "presentation/capture/stats_slide.h"
#include "presentation/shared/kit/swipe_tracker.h"

#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace norvel {

class CarouselCard;

// Under the idle microphone: statistics, the latest notice and a tip of the day, paged sideways with
// the neighbours peeking in. It moves on by itself every 4 s and can be swiped either way.
class PromoCarousel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int bandHeight = 150;
    static constexpr int dotsHeight = 16; // the gap of 10 and the 6-high dots
    static constexpr int startPage = 100000;
    static constexpr int autoAdvanceMs = 4000;
    static constexpr int slideMs = 600;
    static constexpr double viewportFraction = 0.88;

    explicit PromoCarousel(QWidget *parent = nullptr);
    ~PromoCarousel() override;

    // What the statistics and the notice cards show.
    void setStatsEntries(const QList<StatsSlide::Entry> &entries);
    void setLatestNotice(const std::optional<QString> &title, bool loadFailed);

    int currentPage() const { return m_currentPage; }
    // Card shown on a page: 0 statistics, 1 notices, 2 tip.
    static int cardIndexFor(int page);
    // The card showing at a page, created on demand while it is near the view.
    CarouselCard *cardAt(int page) const { return m_cards.value(page); }
    double position() const { return m_position; }
    QTimer &autoAdvanceTimer() { return m_timer; }

    // Moves to a page over 600 ms.
    void animateTo(int page);
    // Moves at once (swipe settling, tests).
    void jumpTo(int page);
    // A tap in carousel coordinates, as the pointer gives it.
    void tapAt(const QPoint &pos);

    QSize sizeHint() const override;

Q_SIGNALS:
    // Where the cards lead.
    void libraryRequested();
    void notificationsRequested();
    void cloudAiRequested();
    void themePickerRequested();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    double pageWidth() const;
    void setPosition(double position);
    void layoutCards();
    CarouselCard *makeCard(int page);

    QList<StatsSlide::Entry> m_statsEntries;
    std::optional<QString> m_latestNotice;
    bool m_noticesFailed = false;
    QTimer m_timer;
    QVariantAnimation m_slide;
    double m_position = startPage;
    int m_currentPage = startPage;
    QMap<int, CarouselCard *> m_cards;
    bool m_dark = false;
    SwipeTracker m_swipe;
    QVariantAnimation m_dotAnim;
    double m_dotProgress = 1;
    int m_previousDot = 0;
};

} // namespace norvel
