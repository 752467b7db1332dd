/*
 * Draws an animated splash while an injected start-up task runs, then replaces itself with a child
 * view. Five AnimationControllers drive the picture, and each repaint reads their values. run()
 * waits for both start-up and the minimum time and then fades out. handOver() then stops the
 * timelines, sets m_ready and installs the child from the factory. From then on paintEvent draws
 * nothing.
 */
#include "presentation/shared/shell/splash_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/platform_appearance.h"
#include "core/utils/animation_controller.h"
#include "core/utils/log.h"
#include "core/utils/unawaited.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace norvel {

namespace {

// Clamps the opacity to 0..1 before applying it, so no computed fade can produce an out-of-range
// alpha.
QColor faded(QRgb c, double alpha)
{
    return AppColors::withOpacity(c, std::clamp(alpha, 0.0, 1.0));
}

QEasingCurve cubic(double x1, double y1, double x2, double y2)
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return c;
}

const QEasingCurve &easeOut()
{
    static const QEasingCurve c = cubic(0.0, 0.0, 0.58, 1.0);
    return c;
}

const QEasingCurve &easeIn()
{
    static const QEasingCurve c = cubic(0.42, 0.0, 1.0, 1.0);
    return c;
}

// An amplitude of 1 and a period of 0.4 make the value overshoot past 1 and swing before it
// settles; this gives the microphone its springy grow-in.
const QEasingCurve &elasticOut()
{
    static const QEasingCurve c = [] {
        QEasingCurve e(QEasingCurve::OutElastic);
        e.setAmplitude(1.0);
        e.setPeriod(0.4);
        return e;
    }();
    return c;
}

// The value of a timeline seen through a sub-interval and a curve.
double interval(double t, double begin, double end, const QEasingCurve &curve)
{
    // Maps t into the sub-interval before easing. For example, t = 0.4 with begin 0.2 and end 0.6
    // gives x = 0.5; any t outside the interval clamps to 0 or 1.
    const double x = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
    return curve.valueForProgress(x);
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

QFont spacedFont(double size, QFont::Weight weight, double spacing)
{
    QFont f;
    f.setPixelSize(qRound(size));
    f.setWeight(weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// The maker's logo line: the prefix and the lower-case letters in the neutral colour, the capitals in red.
void paintLogoLine(QPainter &p, const QPointF &topCenter, const QString &prefix, double size, double spacing,
                   const QColor &neutral)
{
    const QFont font = spacedFont(size, QFont::Normal, spacing);
    const QFontMetricsF fm(font);
    const QString word = QStringLiteral("QuObRiN");
    // The width of prefix and word together is measured first, so the whole line is centred on
    // topCenter. Each letter is then drawn at its own advance, which includes the letter spacing.
    const double width = fm.horizontalAdvance(prefix + word);
    double x = topCenter.x() - width / 2;
    const double baseline = topCenter.y() + fm.ascent();
    p.setFont(font);
    p.setPen(neutral);
    p.drawText(QPointF(x, baseline), prefix);
    x += fm.horizontalAdvance(prefix);
    for (const QChar ch : word) {
        p.setPen(ch.isUpper() ? QColor::fromRgba(AppColors::primary) : neutral);
        p.drawText(QPointF(x, baseline), QString(ch));
        x += fm.horizontalAdvance(ch);
    }
}

} // namespace

SplashScreen::SplashScreen(Initialize initialize, ChildFactory child, SplashOptions options, QWidget *parent)
    : QWidget(parent), m_childFactory(std::move(child)), m_options(options)
{
    setObjectName(QStringLiteral("SplashScreen"));
    setLayoutDirection(Qt::LeftToRight);
    m_pulse = new AnimationController(2000, this);
    m_wave = new AnimationController(1500, this);
    m_entrance = new AnimationController(1400, this);
    m_progress = new AnimationController(2800, this);
    // The fade duration is kept at 1 ms or more, so the controller always has a positive length;
    // when fadeMs is 0, run() sets the value directly instead of animating.
    m_fade = new AnimationController(std::max(1, options.fadeMs), this);
    // Every timeline repaints on each tick, because paintEvent reads all five values.
    for (AnimationController *c : {m_pulse, m_wave, m_entrance, m_progress, m_fade})
        connect(c, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));

    // Entrance and progress play once. Pulse and wave follow the platform's motion preference
    // through applyMotion, which runs again whenever the appearance changes.
    if (m_options.animations) {
        m_entrance->forward();
        m_progress->forward();
        connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, &SplashScreen::applyMotion);
        applyMotion();
    } else {
        // Without animations, the entrance and the progress bar jump to their end, so the first
        // frame already shows the finished picture.
        m_entrance->setValue(1);
        m_progress->setValue(1);
    }
    // Repaints on appearance changes even without animations, because paintEvent picks the palette
    // from prefersDark on every paint.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, qOverload<>(&QWidget::update));
    // The QPointer lets run() notice when the splash is destroyed while start-up or the fade is
    // still being awaited.
    unawaited(run(QPointer<SplashScreen>(this), std::move(initialize), m_options.minimumMs));
}

SplashScreen::~SplashScreen()
{
    for (AnimationController *c : {m_pulse, m_wave, m_entrance, m_progress, m_fade})
        c->stop();
}

void SplashScreen::applyMotion()
{
    if (m_ready)
        return;
    applyMotionPreference(*m_pulse);
    applyMotionPreference(*m_wave);
}

namespace {
// A coarse timer may fire up to 5 % early; the minimum is a promise.
[[nodiscard]] QCoro::Task<void> preciseDelay(int ms)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(std::max(0, ms));
    co_await qCoro(&timer, &QTimer::timeout);
}
} // namespace

QCoro::Task<void> SplashScreen::run(QPointer<SplashScreen> self, Initialize initialize, int minimumMs)
{
    // Start-up and the minimum time run side by side.
    auto minimum = preciseDelay(minimumMs);
    try {
        // Start-up runs while the delay created above counts down, so the wait is the longer of
        // the two. With the default 3000 ms minimum, a 1 s start-up hands over after about 3 s and
        // a 5 s start-up after about 5 s.
        co_await initialize();
    } catch (...) {
        // The splash hands over whatever happened.
        logCaught(QStringLiteral("[Init] Start-up failed: "));
    }
    co_await std::move(minimum);
    // Both awaits can outlast the widget, so self is checked before the widget is touched.
    if (!self)
        co_return;

    Q_EMIT self->fadeStarted();
    // The animated fade is used only when it has a length and animations are on; otherwise the
    // fade value jumps to 1 and hand-over follows at once.
    if (self->m_options.fadeMs > 0 && self->m_options.animations) {
        AnimationController *fade = self->m_fade;
        fade->forward();
        // Waits tick by tick until the fade finishes, checking self after each tick because the
        // widget may be destroyed mid-fade.
        while (self && fade->isAnimating())
            co_await qCoro(fade, &AnimationController::valueChanged);
        if (!self)
            co_return;
    } else {
        self->m_fade->setValue(1);
    }
    self->handOver();
}

void SplashScreen::handOver()
{
    for (AnimationController *c : {m_pulse, m_wave, m_entrance, m_progress, m_fade})
        c->stop();
    // m_ready stops both paintEvent and applyMotion from doing any further work; the child fills
    // the widget through a layout with no margins.
    m_ready = true;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_child = m_childFactory(this);
    layout->addWidget(m_child);
    m_child->show();
    update();
    Q_EMIT handedOver();
}

SplashScreen::Palette SplashScreen::paletteFor(bool dark)
{
    if (dark)
        return {QColor(AppColors::zinc900), QColor(AppColors::zinc500), QColor(AppColors::zinc800)};
    return {QColor(AppColors::white), QColor(AppColors::zinc400), QColor(AppColors::zinc200)};
}

void SplashScreen::paintMicIcon(QPainter &p, double width, double v)
{
    // The icon is drawn in 48-unit design coordinates scaled by s. The 72-pixel canvas that
    // paintEvent uses gives s = 1.5.
    const double s = width / 48.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);

    for (int i = 0; i < 2; ++i) {
        // The second wave runs half a cycle behind the first. At phase 0.7, the waves sit at m =
        // 0.7 and m = 0.2.
        const double m = std::fmod(0.5 * i + v, 1.0);
        // Each wave drifts outward from 2 to 6 units and fades as m grows. The inner wave is drawn
        // thicker and stronger than the outer one.
        const double d = 4 * m + 2;
        const double strokeW = (i == 0 ? 2.0 : 1.5) * s;

        QPen left(faded(AppColors::primary, (1 - m) * (i == 0 ? 0.7 : 0.35)), strokeW, Qt::SolidLine, Qt::RoundCap);
        QPainterPath l(QPointF((14 - d) * s, 17 * s));
        l.quadTo(QPointF((10 - d) * s, 24 * s), QPointF((14 - d) * s, 31 * s));
        p.setPen(left);
        p.drawPath(l);

        QPen right(faded(AppColors::amber400, (1 - m) * (i == 0 ? 0.9 : 0.45)), strokeW, Qt::SolidLine, Qt::RoundCap);
        QPainterPath r(QPointF((34 + d) * s, 17 * s));
        r.quadTo(QPointF((38 + d) * s, 24 * s), QPointF((34 + d) * s, 31 * s));
        p.setPen(right);
        p.drawPath(r);
    }

    const QRectF capsule(19 * s, 10 * s, 10 * s, 16 * s);
    QLinearGradient g(capsule.topLeft(), capsule.bottomRight());
    g.setColorAt(0, QColor::fromRgba(AppColors::secondary));
    g.setColorAt(1, QColor::fromRgba(AppColors::primary));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(capsule, 5 * s, 5 * s);

    QPen stand(QColor::fromRgba(AppColors::secondary), 2 * s, Qt::SolidLine, Qt::RoundCap);
    p.setPen(stand);
    p.setBrush(Qt::NoBrush);
    QPainterPath arc(QPointF(16 * s, 26 * s));
    arc.quadTo(QPointF(16 * s, 34 * s), QPointF(24 * s, 34 * s));
    arc.quadTo(QPointF(32 * s, 34 * s), QPointF(32 * s, 26 * s));
    p.drawPath(arc);
    p.drawLine(QPointF(24 * s, 34 * s), QPointF(24 * s, 38 * s));
    p.drawLine(QPointF(20 * s, 38 * s), QPointF(28 * s, 38 * s));
    p.restore();
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    // After hand-over the child covers the splash, so nothing is drawn.
    if (m_ready)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Palette pal = paletteFor(PlatformAppearance::instance().prefersDark());
    p.fillRect(rect(), pal.background);

    // The fade-out lowers the opacity of everything that follows. baseOpacity records that value
    // so each block can multiply its own fade into it.
    p.setOpacity(1.0 - easeIn().valueForProgress(m_fade->value()));
    const double e = m_entrance->value();
    // The entrance timeline is cut into overlapping windows, so the blocks appear one after
    // another: the microphone first, then the title, the subtitle, the bar and the footer.
    const double micFade = interval(e, 0.0, 0.4, easeOut());
    // The microphone grows from 0.6 to full size, briefly overshooting because of the elastic
    // curve.
    const double micScale = lerp(0.6, 1.0, interval(e, 0.0, 0.5, elasticOut()));
    const double titleT = interval(e, 0.2, 0.6, easeOut());
    const double subtitleFade = interval(e, 0.35, 0.7, easeOut());
    const double barFade = interval(e, 0.5, 0.8, easeOut());
    const double footerFade = interval(e, 0.65, 1.0, easeOut());
    const double baseOpacity = p.opacity();

    const QFont titleFont = spacedFont(32, QFont::ExtraBold, 8);
    const QFont subtitleFont = spacedFont(15, QFont::Light, 2.5);
    const QFontMetricsF titleFm(titleFont), subtitleFm(subtitleFont);
    const QFontMetricsF footerFm(spacedFont(10, QFont::Normal, 1.5));
    const QString title = QStringLiteral("NORVELO");
    const QString subtitle = QStringLiteral("Smart Meeting Recorder");

    // columnH is the sum of every block and gap drawn below. y starts half the spare space down,
    // so an 800-pixel widget with a 400-pixel column starts at 200.
    const double columnH = 180 + 36 + titleFm.height() + 10 + subtitleFm.height() + 40 + 3 + 52 + footerFm.height();
    const double cx = width() / 2.0;
    double y = (height() - columnH) / 2.0;

    // Microphone block.
    {
        const QPointF c(cx, y + 90);
        p.save();
        p.translate(c);
        p.scale(micScale, micScale);
        const double layerOpacity = baseOpacity * micFade;
        const double pv = m_pulse->value();
        // The second ring runs 0.35 of a cycle ahead of the first, so the two rings never pulse
        // together.
        const double q = std::fmod(pv + 0.35, 1.0);

        // Each ring grows from 80 % to 100 % of its diameter while it fades out over one pulse.
        p.setOpacity(layerOpacity * (1 - pv) * 0.5);
        p.setPen(QPen(faded(AppColors::primary, 0.25), 1.5));
        p.setBrush(Qt::NoBrush);
        double r = (0.8 + 0.2 * pv) * 150 / 2;
        p.drawEllipse(QPointF(0, 0), r, r);

        p.setOpacity(layerOpacity * (1 - q) * 0.4);
        p.setPen(QPen(faded(AppColors::amber400, 0.20), 1.0));
        r = (0.8 + 0.2 * q) * 115 / 2;
        p.drawEllipse(QPointF(0, 0), r, r);

        p.setOpacity(layerOpacity);
        QRadialGradient glow(QPointF(0, 0), 65);
        glow.setColorAt(0.0, faded(AppColors::primary, 0.18));
        glow.setColorAt(0.75, faded(AppColors::primary, 0.0));
        glow.setColorAt(1.0, faded(AppColors::primary, 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(0, 0), 65, 65);

        p.translate(-36, -36);
        paintMicIcon(p, 72, m_wave->value());
        p.restore();
        y += 180 + 36;
    }

    // Title with its gradient letters, sliding up into place.
    {
        const double w = titleFm.horizontalAdvance(title);
        const double h = titleFm.height();
        // The title starts 30 % of its height below its place and slides up as titleT reaches 1.
        const double dy = 0.3 * h * (1 - titleT);
        const QRectF box(cx - w / 2, y + dy, w, h);
        QLinearGradient g(box.topLeft(), box.topRight());
        g.setColorAt(0, QColor::fromRgba(AppColors::primary));
        g.setColorAt(1, QColor::fromRgba(AppColors::amber400));
        QPainterPath path;
        path.addText(QPointF(box.left(), box.top() + titleFm.ascent()), titleFont, title);
        p.setOpacity(baseOpacity * titleT);
        p.fillPath(path, g);
        y += h + 10;
    }

    // Subtitle.
    {
        p.setOpacity(baseOpacity * subtitleFade);
        p.setFont(subtitleFont);
        p.setPen(pal.subtitle);
        const double w = subtitleFm.horizontalAdvance(subtitle);
        p.drawText(QPointF(cx - w / 2, y + subtitleFm.ascent()), subtitle);
        y += subtitleFm.height() + 40;
    }

    // Progress bar: elapsed time, not progress of start-up.
    {
        p.setOpacity(baseOpacity * barFade);
        const QRectF track(cx - 90, y, 180, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.track);
        p.drawRoundedRect(track, 1.5, 1.5);
        // The bar follows the progress timeline, not start-up. At f = 0.5 the fill is 90 pixels of
        // the 180-pixel track.
        const double f = easeOut().valueForProgress(m_progress->value());
        if (f > 0) {
            QRectF fill = track;
            fill.setWidth(180 * f);
            QLinearGradient g(track.topLeft(), track.topRight());
            g.setColorAt(0, QColor::fromRgba(AppColors::primary));
            g.setColorAt(1, QColor::fromRgba(AppColors::amber400));
            p.setBrush(g);
            p.drawRoundedRect(fill, 1.5, 1.5);
        }
        y += 3 + 52;
    }

    // The maker's line, in the default light theme's neutral colour.
    p.setOpacity(baseOpacity * footerFade);
    paintLogoLine(p, QPointF(cx, y), QStringLiteral("Powered by "), 10, 1.5,
                  AppColors::withAlpha(AppColors::black, 222));
}

} // namespace norvel
