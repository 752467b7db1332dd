#pragma once

#include "core/utils/animation_controller.h"

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace norvel {

class PulseRing;

// The large round button of the Record tab: starts a recording when idle, pauses it while it runs and
// resumes it when paused; its look tells which. Grows when a recording starts.
class MicButton : public QWidget
{
    Q_OBJECT
public:
    enum class Look { idle, running, paused };

    // Room around the a × a square for the glow to fade out in.
    static constexpr int glowMargin = 28;
    static constexpr double smallestScale = 0.75;
    static constexpr double disabledOpacity = 0.45;

    explicit MicButton(std::function<void()> onTap, QWidget *parent = nullptr);
    ~MicButton() override;

    void setState(bool isRecording, bool isPaused);
    bool isRecording() const { return m_recording; }
    bool isPaused() const { return m_paused; }
    Look look() const;

    // The outer square's side and the inner button's diameter for the current window.
    double outerSize() const;
    double innerSize() const;
    double scale() const;
    QString iconName() const;

    // The a × a square the button occupies (where a tour points).
    QWidget *buttonArea() const { return m_area; }

    const AnimationController &breath() const { return m_breath; }
    const AnimationController &rotation() const { return m_rotate; }
    double pressValue() const { return m_pressValue; }
    const std::vector<std::unique_ptr<PulseRing>> &rings() const { return m_rings; }

    // Follows the window's size class and the reduced-motion wish; the capture screen calls it on resize.
    void refresh();
    // The most height the button may take, glow included (0: no limit). A low window shrinks it rather
    // than push the controls below it out of view; never below the smallest window's scale.
    void setMaxSide(int side);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;
    bool event(QEvent *) override;

private:
    struct Style
    {
        QColor fillFrom, fillTo, border, glow;
        double glowAlpha = 0, glowSpread = 0, glowBlur = 0;
        double dropAlpha = 0;
    };
    Style styleFor(Look look) const;
    Style currentStyle() const;
    // The square's side in whole pixels, glow included.
    int side() const;
    void rebuildRings();
    void applyMotion();
    bool insideButton(const QPointF &pos) const;
    void animatePress(double to);

    std::function<void()> m_onTap;
    bool m_recording = false;
    int m_maxSide = 0;
    bool m_paused = false;
    bool m_pressed = false;
    AnimationController m_breath{2600};
    AnimationController m_rotate{14000};
    QVariantAnimation m_press;
    double m_pressValue = 0;
    QVariantAnimation m_transition;
    Look m_fromLook = Look::idle;
    double m_transitionValue = 1;
    std::vector<std::unique_ptr<PulseRing>> m_rings;
    QWidget *m_area;
};

} // namespace norvel
