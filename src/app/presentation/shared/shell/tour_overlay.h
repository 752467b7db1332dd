#pragma once

#include "services/tutorial_service.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace norvel {

// A guided tour drawn over a whole window: the window is shaded except a cut-out around the control of
// the current step, with the step's text beside it. Every click on the overlay, the cut-out included,
// only moves the tour on; nothing reaches the controls underneath, and keys are held back too.
class TourOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr double shadeOpacity = 0.75;
    static constexpr int highlightPadding = 10;
    // Between the text card and the window's edges or the highlighted control.
    static constexpr int cardMargin = 12;

    TourOverlay(QWidget *window, QList<TourTarget> steps, const QString &skipLabel, std::function<void()> onDone,
                std::function<void()> onSkip);
    ~TourOverlay() override;

    // Makes TutorialService show its tours with this overlay.
    static void install();
    // The overlay showing over a window, or nullptr.
    static TourOverlay *current(const QWidget *window);

    int currentStep() const { return m_step; }
    int stepCount() const { return int(m_steps.size()); }
    const TourTarget &step() const { return m_steps.at(m_step); }
    // The cut-out of the current step in overlay coordinates (empty when its control is gone).
    QRectF highlightRect() const;
    QPainterPath highlightPath() const;
    QPushButton *skipButton() const { return m_skip; }
    QWidget *textBlock() const { return m_text; }

    void next();
    void skip();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    void showStep();
    void finish(const std::function<void()> &callback);

    QList<TourTarget> m_steps;
    int m_step = 0;
    bool m_pressed = false;
    bool m_finished = false;
    std::function<void()> m_onDone;
    std::function<void()> m_onSkip;
    QWidget *m_text;
    QLabel *m_title;
    QLabel *m_description;
    QPushButton *m_skip;
};

} // namespace norvel
