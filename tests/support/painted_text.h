#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QStringList>
#include <QTransform>
#include <QWidget>

#include <climits>
#include <utility>

namespace norvel::test {

// A paint device that keeps every text drawn on it: rendering a widget tree onto it lists what the user
// reads there, from labels and buttons as much as from widgets that paint their own text.
class PaintedTextDevice : public QPaintDevice
{
public:
    explicit PaintedTextDevice(QSize size) : m_size(size) { }
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QStringList &texts() const { return m_engine.texts; }
    // Each text with where it starts on the device (the left end of its baseline), in the order drawn.
    const QList<std::pair<QString, QPointF>> &placedTexts() const { return m_engine.placed; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // Claiming every feature keeps the painter from turning text into shapes before it arrives here.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) { }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & QPaintEngine::DirtyTransform)
                transform = state.transform();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            texts << item.text();
            placed.append({item.text(), transform.map(at)});
        }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
        QList<std::pair<QString, QPointF>> placed;
        QTransform transform;
    };

    QSize m_size;
    mutable Engine m_engine;
};

// Every text that painting the widget and its visible children draws, with where each starts. The painter
// reads text in the widget's layout direction, as it does on screen (a painter begun on another device
// would guess each text's direction from its letters instead).
inline QList<std::pair<QString, QPointF>> placedPaintedTexts(QWidget *widget)
{
    PaintedTextDevice device(widget->size());
    QPainter painter(&device);
    painter.setLayoutDirection(widget->layoutDirection());
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return device.placedTexts();
}

// Every text that painting the widget and its visible children draws.
inline QStringList paintedTexts(QWidget *widget)
{
    QStringList texts;
    for (const auto &[text, at] : placedPaintedTexts(widget))
        texts << text;
    return texts;
}

} // namespace norvel::test
