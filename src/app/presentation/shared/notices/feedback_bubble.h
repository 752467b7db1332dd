#pragma once

#include "core/utils/animation_controller.h"
#include "presentation/shared/notices/feedback_sheet.h"

#include <QCoro/QCoroTask>
#include <QMarginsF>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

namespace norvel {

// The round button that floats over the home shell. It asks for feedback when the cadence says so
// (indigo, chat icon) and otherwise offers quick actions (amber, sparkles). It can be dragged anywhere,
// snaps to the nearer side edge when let go and keeps that place across starts. A stored place is
// snapped and held inside the window when it is read and whenever the window changes size, so a
// smaller window can never leave it out of reach.
class FeedbackBubble : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { feedback, quickActions };
    enum class QuickAction { language, theme, autoStop, notifications, feedback, faq };
    Q_ENUM(QuickAction)

    static constexpr double diameter = 52;
    static constexpr double edgeGap = 12;
    static constexpr double bottomBarGap = 96;
    static constexpr double verticalGap = 80;
    static constexpr int pulseMs = 2200;
    // Free space kept between the bubble and what it must not cover.
    static constexpr double clearance = 8;

    // Top-left corner of the bubble's place on the right edge, above the bottom bar.
    static QPointF defaultPosition(QSizeF window, QMarginsF insets = {});
    // The nearer side edge (by the bubble's centre) and y held between the top and bottom gaps.
    static QPointF snapToEdge(QPointF position, QSizeF window, QMarginsF insets = {});
    // "x,y" with at least one decimal place, and back; nothing for anything else.
    static QString formatPosition(QPointF position);
    static std::optional<QPointF> parsePosition(const QString &text);
    // Height of the band the shell keeps free above its bottom bar (barHeight high) so that a bubble
    // resting at position covers no control: 0 where the tabs' centred column leaves room beside it,
    // and for a bubble dragged up over the content, where the user chose to have it.
    static int reservedBand(QPointF position, QSizeF window, double barHeight);

    // parent: the home shell, whose coordinates the position is in.
    explicit FeedbackBubble(QWidget *parent);

    Mode mode() const;
    // The top-left corner in the shell: the place dragged to or read, else the default place.
    QPointF position() const;
    bool dragging() const { return m_dragging; }
    double scale() const;
    // Completes once the stored place has been read (or found missing).
    bool positionLoaded() const { return m_loaded; }
    bool sheetOpen() const { return m_sheetOpen; }

    // Whether the cadence asks for feedback now.
    void setAsking(bool asking);
    // What the feedback sheet sends its answer with.
    void setFeedbackSender(FeedbackSheet::Send send) { m_sendFeedback = std::move(send); }

    // The sheets the taps open; each completes when its sheet has closed.
    [[nodiscard]] static QCoro::Task<void> openFeedbackSheet(QPointer<FeedbackBubble> self);
    [[nodiscard]] static QCoro::Task<void> openQuickActionsSheet(QPointer<FeedbackBubble> self);

Q_SIGNALS:
    // Came to rest at a new place: read, dropped or moved with the window's edges.
    void placed();
    // The feedback sheet was sent or put off: the cadence is to be read again.
    void feedbackAnswered();
    // A quick action other than "Send feedback", which the bubble opens itself.
    void quickActionChosen(norvel::FeedbackBubble::QuickAction action);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSizeF windowSize() const;
    void place();
    void refit(QSizeF oldSize);
    void tap();
    void runQuickAction(QuickAction action);
    [[nodiscard]] static QCoro::Task<void> loadPosition(QPointer<FeedbackBubble> self);
    [[nodiscard]] static QCoro::Task<void> savePosition(QString text);

    bool m_asking = false;
    FeedbackSheet::Send m_sendFeedback;
    std::optional<QPointF> m_position;
    bool m_dragging = false;
    bool m_loaded = false;
    bool m_sheetOpen = false;
    bool m_pressed = false;
    QPointF m_pressGlobal;
    QPointF m_dragStart;
    AnimationController m_pulse{pulseMs};
};

} // namespace norvel
