/*
 * Paints and drives the Record tab's round button: a turning conic band, a plain disc over it that
 * leaves only a thin rim, a breathing glow, pulse rings and a gradient-filled inner button with an
 * icon. setState records the recording and paused flags, starts a 280 ms cross-fade from the
 * previous look and rebuilds the rings when their set changes; refresh then sizes the rings and
 * the widget to the current scale and reapplies the motion preference. The size follows the
 * window's responsive scale, capped by setMaxSide. A press inside the inner disc shrinks it over
 * 140 ms, and a release inside it calls the tap callback.
 */
#include "presentation/capture/mic_button.h"

#include "core/theme/platform_appearance.h"
#include "core/theme/theme_controller.h"
#include "core/utils/responsive.h"
#include "presentation/capture/pulse_ring.h"
#include "presentation/shared/kit/gradient_icon.h"

#include <QConicalGradient>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace norvel {

namespace {
QColor rgba(QRgb c, double alpha = 1.0)
{
    return AppColors::withOpacity(c, alpha);
}

// Interpolates each channel, alpha included, in floating point: t 0 gives a, t 1 gives b, 0.5 the
// midpoint.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

bool isDark()
{
    return ThemeController::instance().current().isDark();
}

// A soft shadow of a disc: full colour up to the blurred edge, fading out over the blur.
void paintDiscShadow(QPainter &p, QPointF center, double radius, double spread, double blur, const QColor &color,
                     double limit, QPointF offset = {})
{
    // A fully transparent colour has nothing to draw.
    if (color.alpha() == 0)
        return;
    const double r = radius + spread;
    // Solid up to the spread radius less half the blur, fading to clear over the blur band, with
    // the outer edge clamped to limit so it stays inside the widget. Example: radius 58, spread 3,
    // blur 24 give solid to 49 and clear at 73.
    const double outer = std::min(r + blur / 2, limit);
    const double inner = std::max(0.0, r - blur / 2);
    QRadialGradient g(center + offset, outer);
    QColor clear = color;
    clear.setAlpha(0);
    g.setColorAt(0, color);
    g.setColorAt(inner / outer, color);
    g.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(center + offset, outer, outer);
}
} // namespace

MicButton::MicButton(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("MicButton"));
    setCursor(Qt::PointingHandCursor);
    m_area = new QWidget(this);
    // The area child only marks the button's square; it lets mouse events through so this widget
    // receives every press.
    m_area->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_area->setObjectName(QStringLiteral("MicButtonArea"));
    connect(&m_breath, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_rotate, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_press.setDuration(140);
    // The press value runs between 0 and 1 and drives the shrink in paintEvent.
    connect(&m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pressValue = v.toDouble();
        update();
    });
    m_transition.setDuration(280);
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    // The transition value runs 0 to 1 and is the blend factor currentStyle uses.
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_transitionValue = v.toDouble();
        update();
    });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    // Reapplies motion when the platform appearance changes, so the animations follow its motion
    // setting.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, &MicButton::applyMotion);
    // Rings are built first so that refresh can size them.
    rebuildRings();
    refresh();
}

MicButton::~MicButton() = default;

MicButton::Look MicButton::look() const
{
    if (!m_recording)
        return Look::idle;
    return m_paused ? Look::paused : Look::running;
}

double MicButton::scale() const
{
    // Uses the window's size when there is a window, otherwise the widget's own.
    const double s = Responsive::scaleFactor(window() ? QSizeF(window()->size()) : QSizeF(size()));
    if (m_maxSide <= 0)
        return s;
    // With a cap, the scale that fits the outer square plus both glow margins into it, never below
    // smallestScale and never above the window's scale. Example: a 300 cap while idle gives (300 −
    // 56) / 188 ≈ 1.30; a 150 cap gives 0.5, raised to 0.75.
    const double fitting = (m_maxSide - 2.0 * glowMargin) / (m_recording ? 220.0 : 188.0);
    return std::min(s, std::max(smallestScale, fitting));
}

void MicButton::setMaxSide(int side)
{
    if (side == m_maxSide)
        return;
    m_maxSide = side;
    refresh();
}

double MicButton::outerSize() const
{
    // The outer square grows from 188 to 220 scaled pixels while recording.
    return (m_recording ? 220.0 : 188.0) * scale();
}

double MicButton::innerSize() const
{
    return 116.0 * scale();
}

QString MicButton::iconName() const
{
    switch (look()) {
    case Look::idle:
        return QStringLiteral("mic");
    case Look::running:
        return QStringLiteral("pause");
    case Look::paused:
        return QStringLiteral("play");
    }
    return {};
}

// Example: idle at scale 1 gives an outer size of 188 and a side of 188 + 2 × 28 = 244.
int MicButton::side() const
{
    // Scaled to fit a given side, the size comes back a hair over a whole pixel; rounded up from there it
    // would overflow that side by one.
    return int(std::ceil(outerSize() - 1e-6)) + 2 * glowMargin;
}

QSize MicButton::sizeHint() const
{
    return {side(), side()};
}

void MicButton::setState(bool isRecording, bool isPaused)
{
    // The look under the old flags, taken before they are overwritten.
    const Look before = look();
    // The paused flag counts only while recording, so changing it while idle starts no fade.
    const bool lookChanges = isRecording != m_recording || (isRecording && isPaused != m_paused);
    // Rings change when entering or leaving paused, or when recording starts or stops; running to
    // running, or idle to idle, keeps the same rings.
    const bool ringsChange = before == Look::paused || (isRecording && isPaused) || isRecording != m_recording;
    m_recording = isRecording;
    m_paused = isPaused;
    if (lookChanges) {
        // A change during a fade starts the new fade from the full style of the previous look, not
        // from the blended colours on screen.
        m_fromLook = before;
        m_transition.stop();
        m_transitionValue = 0;
        m_transition.start();
    }
    if (ringsChange)
        rebuildRings();
    refresh();
}

void MicButton::rebuildRings()
{
    // Clearing destroys the old rings, which also drops their connections.
    m_rings.clear();
    const double a = outerSize();
    switch (look()) {
    case Look::idle:
        // Ring sizes are fractions of the outer square; refresh repeats the same fractions, so
        // both lists must stay in step.
        m_rings.push_back(std::make_unique<PulseRing>(0.94 * a, 2800, rgba(AppColors::primary, 0.22)));
        m_rings.push_back(std::make_unique<PulseRing>(0.84 * a, 3400, rgba(AppColors::purple600, 0.18)));
        break;
    case Look::running:
        m_rings.push_back(std::make_unique<PulseRing>(a, 2000, rgba(AppColors::error, 0.28)));
        m_rings.push_back(std::make_unique<PulseRing>(0.86 * a, 2500, rgba(AppColors::purple600, 0.18)));
        break;
    case Look::paused:
        break; // no rings while paused
    }
    for (auto &r : m_rings)
        connect(r.get(), &PulseRing::changed, this, qOverload<>(&QWidget::update));
}

void MicButton::refresh()
{
    const double a = outerSize();
    const std::array<double, 2> factors
        = look() == Look::idle ? std::array<double, 2>{0.94, 0.84} : std::array<double, 2>{1.0, 0.86};
    // Paused has no rings, so this loop does nothing then.
    for (size_t i = 0; i < m_rings.size() && i < factors.size(); ++i)
        m_rings[i]->setSize(factors[i] * a);
    const int s = side();
    // Only resizes when the side differs, avoiding a layout change on every refresh.
    if (size() != QSize(s, s))
        setFixedSize(s, s);
    // The area is the square without the glow margin on each side.
    m_area->setGeometry(glowMargin, glowMargin, s - 2 * glowMargin, s - 2 * glowMargin);
    applyMotion();
    update();
}

void MicButton::applyMotion()
{
    applyMotionPreference(m_breath, true);
    applyMotionPreference(m_rotate);
    for (auto &r : m_rings)
        r->applyMotion();
}

bool MicButton::event(QEvent *e)
{
    // Reparenting or showing can change window() and so the scale.
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)
        refresh();
    return QWidget::event(e);
}

MicButton::Style MicButton::styleFor(Look l) const
{
    Style s;
    switch (l) {
    case Look::idle:
        s.fillFrom = isDark() ? rgba(AppColors::micFillDarkFrom) : QColor::fromRgba(AppColors::white);
        s.fillTo = isDark() ? rgba(AppColors::micFillDarkTo) : rgba(AppColors::gray100);
        s.border = rgba(AppColors::primary, 0.35);
        s.glow = rgba(AppColors::primary, 0.18);
        s.glowSpread = 1;
        s.glowBlur = 18;
        break;
    case Look::running:
    case Look::paused:
        s.fillFrom = l == Look::running ? rgba(AppColors::error) : rgba(AppColors::primary);
        s.fillTo = l == Look::running ? rgba(AppColors::purple600) : rgba(AppColors::orange900);
        s.border = AppColors::withAlpha(AppColors::white, 64);
        s.glow = rgba(l == Look::running ? AppColors::error : AppColors::primary, 0.55);
        s.glowSpread = 3;
        s.glowBlur = 24;
        s.dropAlpha = 0.25;
        break;
    }
    return s;
}

MicButton::Style MicButton::currentStyle() const
{
    const Style to = styleFor(look());
    // Once the fade is done the target style is used as is.
    if (m_transitionValue >= 1)
        return to;
    const Style from = styleFor(m_fromLook);
    // Example: at t 0.5 from idle to running, glowSpread goes from 1 and 3 to 2, and glowBlur from
    // 18 and 24 to 21.
    const double t = m_transitionValue;
    Style s;
    s.fillFrom = mix(from.fillFrom, to.fillFrom, t);
    s.fillTo = mix(from.fillTo, to.fillTo, t);
    s.border = mix(from.border, to.border, t);
    s.glow = mix(from.glow, to.glow, t);
    s.glowSpread = from.glowSpread + (to.glowSpread - from.glowSpread) * t;
    s.glowBlur = from.glowBlur + (to.glowBlur - from.glowBlur) * t;
    s.dropAlpha = from.dropAlpha + (to.dropAlpha - from.dropAlpha) * t;
    return s;
}

void MicButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Faded while it cannot be tapped (the microphone is opening).
    if (!isEnabled())
        p.setOpacity(disabledOpacity);
    const QPointF c = QRectF(rect()).center();
    const double a = outerSize();
    const bool running = look() == Look::running;

    // 1. The turning sweep-gradient band.
    {
        // Negating the angle turns the band the other way from Qt's counter-clockwise angles as
        // the value rises.
        QConicalGradient g(c, -m_rotate.value() * 360.0);
        const QList<QRgb> stops = running
            ? QList<QRgb>{AppColors::error, AppColors::orange500, AppColors::error, AppColors::white, AppColors::error}
            : QList<QRgb>{AppColors::primary, AppColors::amber400, AppColors::purple600, AppColors::primary};
        // Stops are spaced evenly with the first and last colour equal, so the seam at 0 and 360
        // degrees does not show. Example: the five running stops sit at 0, 0.25, 0.5, 0.75 and 1.
        for (int i = 0; i < stops.size(); ++i)
            g.setColorAt(double(i) / (stops.size() - 1), rgba(stops[i]));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, 0.48 * a, 0.48 * a);
    }
    // 2. The plain disc that leaves only a thin band of it.
    p.setBrush(isDark() ? rgba(AppColors::micDiscDark) : QColor::fromRgba(AppColors::white));
    // A disc of 0.44a over the 0.48a band leaves a rim 0.04a wide.
    p.drawEllipse(c, 0.44 * a, 0.44 * a);

    // 3. The breathing glow.
    {
        const double base = running ? 0.22 : 0.16;
        // The glow alpha swings with the breath: while running it goes from 0.165 to 0.24 as
        // breath goes from 0 to 1.
        const double alpha = (base + 0.1 * m_breath.value()) * 0.75;
        paintDiscShadow(p, c, a / 2, 6, 56, rgba(running ? AppColors::error : AppColors::primary, alpha),
                        width() / 2.0);
    }

    // 4. Pulse rings.
    for (const auto &r : m_rings)
        r->paint(p, c);

    // 5. The button itself, shrunk while held.
    p.save();
    // A full press scales the button to 94 % about its centre.
    const double k = 1.0 - 0.06 * m_pressValue;
    p.translate(c);
    p.scale(k, k);
    p.translate(-c);
    const Style s = currentStyle();
    const double r = innerSize() / 2;
    // Only the recording looks have a drop shadow, and it fades in or out with the transition.
    if (s.dropAlpha > 0)
        paintDiscShadow(p, c, r, 0, 8, AppColors::withAlpha(AppColors::black, int(255 * s.dropAlpha)), width() / 2.0,
                        QPointF(0, 4));
    paintDiscShadow(p, c, r, s.glowSpread, s.glowBlur, s.glow, width() / 2.0);
    QLinearGradient fill(c - QPointF(r, r), c + QPointF(r, r));
    fill.setColorAt(0, s.fillFrom);
    fill.setColorAt(1, s.fillTo);
    p.setBrush(fill);
    p.setPen(QPen(s.border, 1.5));
    // The radius less half the 1.5 pen keeps the border inside the inner diameter.
    p.drawEllipse(c, r - 0.75, r - 0.75);

    const int iconSize = int(std::round(42 * scale()));
    // The icon's colours follow m_recording directly, not the fade.
    const QPixmap icon = m_recording ? gradientIcon(iconName(), iconSize, QColor::fromRgba(AppColors::white),
                                                    rgba(AppColors::blush), Qt::Vertical, devicePixelRatioF())
                                     : gradientIcon(iconName(), iconSize, rgba(AppColors::primary),
                                                    rgba(AppColors::purple600), Qt::Vertical, devicePixelRatioF());
    p.drawPixmap(QPointF(c.x() - iconSize / 2.0, c.y() - iconSize / 2.0), icon);
    p.restore();
}

bool MicButton::insideButton(const QPointF &pos) const
{
    const QPointF d = pos - QRectF(rect()).center();
    // The hit area is the inner circle, not the square, and ignores the press shrink.
    return std::hypot(d.x(), d.y()) <= innerSize() / 2;
}

void MicButton::animatePress(double to)
{
    // Starting from the current value lets a press reverse mid-way without a jump.
    m_press.stop();
    m_press.setStartValue(m_pressValue);
    m_press.setEndValue(to);
    m_press.start();
}

void MicButton::mousePressEvent(QMouseEvent *e)
{
    // Presses outside the inner disc are ignored, so their release does nothing either.
    if (e->button() != Qt::LeftButton || !insideButton(e->position()))
        return;
    m_pressed = true;
    animatePress(1.0);
}

void MicButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    animatePress(0.0);
    // A release outside the disc still springs the button back but does not tap.
    if (insideButton(e->position()) && m_onTap)
        m_onTap();
}

void MicButton::leaveEvent(QEvent *)
{
    // Clears a held press so that a later release is ignored.
    if (m_pressed) {
        m_pressed = false;
        animatePress(0.0);
    }
}

} // namespace norvel
