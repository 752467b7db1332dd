#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

namespace norvel {

// A row of level bars, newest at the right, as many as fit in 6-pixel slots.
class WaveformVisualizer : public QWidget
{
    Q_OBJECT
public:
    static constexpr int slot = 6;
    static constexpr int barWidth = 4;
    static constexpr double minBar = 4;
    static constexpr double maxBar = 48;
    static constexpr int bandHeight = 56;

    explicit WaveformVisualizer(QWidget *parent = nullptr);

    void setAmplitudes(const QList<double> &amplitudes);
    const QList<double> &amplitudes() const { return m_amplitudes; }

    // The heights the bars are heading for at the current width, oldest first.
    QList<double> targetHeights() const;
    // Where each bar stands at the end of its animation.
    QList<QRectF> barRects() const;

    QSize sizeHint() const override { return {30 * slot, bandHeight}; }
    QSize minimumSizeHint() const override { return {slot, bandHeight}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<double> heightsAt(double t) const;
    QList<QRectF> rectsFor(const QList<double> &heights) const;

    QList<double> m_amplitudes;
    QList<double> m_from; // aligned at the newest end with m_amplitudes
    QVariantAnimation m_anim;
    double m_t = 1;
};

} // namespace norvel
