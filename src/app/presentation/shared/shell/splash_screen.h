#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace norvel {

class AnimationController;

struct SplashOptions
{
    int minimumMs = 3000; // the splash shows at least this long
    int fadeMs = 500;
    bool animations = true; // off: the picture stands still in its final state (benchmarks)
};

// Animates while start-up runs; once start-up is done and the minimum time has passed it fades out and
// is replaced by the child view, for good. It never shows an error: whatever start-up does, the child follows.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    using Initialize = std::function<QCoro::Task<void>()>;
    using ChildFactory = std::function<QWidget *(QWidget *parent)>;

    SplashScreen(Initialize initialize, ChildFactory child, SplashOptions options = SplashOptions(),
                 QWidget *parent = nullptr);
    ~SplashScreen() override;

    bool isReady() const { return m_ready; }
    QWidget *childView() const { return m_child; }

    // Timelines, for tests.
    AnimationController &pulseController() const { return *m_pulse; }
    AnimationController &waveController() const { return *m_wave; }
    AnimationController &entranceController() const { return *m_entrance; }
    AnimationController &progressController() const { return *m_progress; }
    AnimationController &fadeController() const { return *m_fade; }

    // The splash's colours follow the platform (there is no app theme yet).
    struct Palette
    {
        QColor background, subtitle, track;
    };
    static Palette paletteFor(bool dark);

    // The microphone icon on a canvas of the given width, with the sound waves at the given phase.
    static void paintMicIcon(QPainter &p, double width, double wave);

Q_SIGNALS:
    void fadeStarted();
    void handedOver();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] static QCoro::Task<void> run(QPointer<SplashScreen> self, Initialize initialize, int minimumMs);
    void applyMotion();
    void handOver();

    ChildFactory m_childFactory;
    SplashOptions m_options;
    bool m_ready = false;
    QWidget *m_child = nullptr;
    AnimationController *m_pulse, *m_wave, *m_entrance, *m_progress, *m_fade;
};

} // namespace norvel
