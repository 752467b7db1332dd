/*
 * Draws a row of rounded level bars centred in a fixed-height band and animates every change of
 * levels. setAmplitudes takes the heights the bars show at that moment as the start heights,
 * matched newest to newest, then restarts a 100 ms animation that drives m_t from 0 to 1.
 * heightsAt blends each start height toward its clamped target by m_t. rectsFor keeps only the
 * newest bars that fit the width and centres them. paintEvent fills each bar with a gradient that
 * grows more opaque as the bar gets taller.
 */
#include "presentation/capture/waveform_visualizer.h"

#include "core/theme/app_colors.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace norvel {

namespace {
// Keeps every height between minBar and maxBar, so a level of 0 draws a 4-pixel bar and a level of
// 100 draws a 48-pixel bar.
double clampBar(double v)
{
    return std::clamp(v, WaveformVisualizer::minBar, WaveformVisualizer::maxBar);
}
} // namespace

WaveformVisualizer::WaveformVisualizer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WaveformVisualizer"));
    setFixedHeight(bandHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_anim.setDuration(100);
    m_anim.setStartValue(0.0);
    m_anim.setEndValue(1.0);
    // Each animation step stores its progress for heightsAt and repaints.
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        update();
    });
}

void WaveformVisualizer::setAmplitudes(const QList<double> &amplitudes)
{
    // An unchanged list returns here, so a running animation is not restarted from its current
    // point.
    if (amplitudes == m_amplitudes)
        return;
    // Start from where the bars stand now, matched newest to newest.
    const QList<double> now = heightsAt(m_t);
    m_from.clear();
    for (qsizetype i = 0; i < amplitudes.size(); ++i) {
        // j counts from the newest end of the current heights. With 3 bars now and 5 new levels, i
        // = 0 and 1 give j = -2 and -1 and start at minBar, and i = 2 starts from now[0].
        const qsizetype j = now.size() - amplitudes.size() + i;
        m_from.append(j >= 0 ? now[j] : minBar);
    }
    m_amplitudes = amplitudes;
    m_anim.stop();
    m_t = 0;
    m_anim.start();
    update();
}

QList<double> WaveformVisualizer::heightsAt(double t) const
{
    QList<double> out;
    out.reserve(m_amplitudes.size());
    for (qsizetype i = 0; i < m_amplitudes.size(); ++i) {
        const double to = clampBar(m_amplitudes[i]);
        // A bar with no start height sits at its target from the start. Otherwise it blends
        // linearly: from 4 to 48 at t = 0.5 gives 26.
        const double from = i < m_from.size() ? clampBar(m_from[i]) : to;
        out.append(from + (to - from) * t);
    }
    return out;
}

QList<double> WaveformVisualizer::targetHeights() const
{
    QList<double> all = heightsAt(1);
    // Integer division drops a partial slot: a 200-pixel width holds 33 bars, and only the newest
    // 33 are kept.
    const qsizetype n = width() / slot;
    if (all.size() > n)
        all = all.mid(all.size() - n);
    return all;
}

QList<QRectF> WaveformVisualizer::rectsFor(const QList<double> &heightsAll) const
{
    QList<double> heights = heightsAll;
    const qsizetype n = width() / slot;
    if (heights.size() > n)
        heights = heights.mid(heights.size() - n);
    QList<QRectF> rects;
    const double total = heights.size() * slot;
    // Centres the row. With width 200 and 33 bars, total is 198 and x starts at 1. The +1 below
    // puts each 4-pixel bar one pixel into its 6-pixel slot, leaving a pixel on either side.
    double x = (width() - total) / 2.0;
    for (double h : heights) {
        // Centres the bar vertically: a 48-pixel bar in the 56-pixel band starts at y = 4.
        rects.append(QRectF(x + 1, (bandHeight - h) / 2.0, barWidth, h));
        x += slot;
    }
    return rects;
}

QList<QRectF> WaveformVisualizer::barRects() const
{
    return rectsFor(heightsAt(1));
}

void WaveformVisualizer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QList<QRectF> rects = rectsFor(heightsAt(m_t));
    for (const QRectF &r : rects) {
        // k is the height as a share of maxBar. A full bar has an opaque bottom. A minimum bar (k
        // = 4/48) has a bottom opacity of about 0.40, and each gradient runs from its bottom edge
        // up to its top edge.
        const double k = r.height() / maxBar;
        QColor bottom = QColor::fromRgba(AppColors::primary);
        bottom.setAlphaF(std::clamp(0.35 + 0.65 * k, 0.0, 1.0));
        QColor top = QColor::fromRgba(AppColors::purple600);
        top.setAlphaF(std::clamp(0.3 + 0.5 * k, 0.0, 1.0));
        QLinearGradient g(r.bottomLeft(), r.topLeft());
        g.setColorAt(0, bottom);
        g.setColorAt(1, top);
        p.setBrush(g);
        p.drawRoundedRect(r, 2, 2);
    }
}

} // namespace norvel
