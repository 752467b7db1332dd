#pragma once

#include <QMap>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QStringList>
#include <QTransform>
#include <QWidget>

#include <algorithm>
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

// Every text that paint draws on a device of the size, with where each starts; the painter reads text in
// the given layout direction.
template<class Paint>
QList<std::pair<QString, QPointF>> placedTextsPaintedBy(QSize size, Qt::LayoutDirection direction, Paint paint)
{
    PaintedTextDevice device(size);
    QPainter painter(&device);
    painter.setLayoutDirection(direction);
    paint(painter);
    painter.end();
    return device.placedTexts();
}

// Every text that painting the widget and its visible children draws, with where each starts. The painter
// reads text in the widget's layout direction, as it does on screen (a painter begun on another device
// would guess each text's direction from its letters instead).
inline QList<std::pair<QString, QPointF>> placedPaintedTexts(QWidget *widget)
{
    return placedTextsPaintedBy(widget->size(), widget->layoutDirection(), [widget](QPainter &painter) {
        widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    });
}

// Every text that painting the widget and its visible children draws.
inline QStringList paintedTexts(QWidget *widget)
{
    QStringList texts;
    for (const auto &[text, at] : placedPaintedTexts(widget))
        texts << text;
    return texts;
}

// The text without the marks that set its runs' directions (U+2066 … U+2069).
inline QString withoutIsolates(QString text)
{
    for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

// What a reader meets on each line painted, top to bottom. The line reads from the right when the line
// expected there is right-to-left, from the left otherwise; a run of pieces of the other direction inside
// it (a number or Latin words in Arabic, Arabic words in English) is read as a whole in its own
// direction where it stands. A line that reads as expected has its words, numbers, brackets and full
// stop where its sentence puts them.
inline QStringList linesAsRead(const QList<std::pair<QString, QPointF>> &placed, const QStringList &expected)
{
    QMap<qreal, QList<std::pair<qreal, QString>>> lines; // baseline → (left end, text)
    for (const auto &[text, at] : placed)
        if (!withoutIsolates(text).isEmpty())
            lines[at.y()].append({at.x(), withoutIsolates(text)});
    QStringList read;
    for (auto pieces : std::as_const(lines)) {
        const bool lineRightToLeft = expected.value(int(read.size())).isRightToLeft();
        // A piece without letters or digits of its own (blanks, a dash, a stop) goes with the line.
        const auto rightToLeft = [&](const QString &piece) {
            bool strong = false;
            for (const QChar c : piece) {
                const QChar::Direction d = c.direction();
                if (d == QChar::DirR || d == QChar::DirAL)
                    return true;
                strong |= d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN;
            }
            return strong ? false : lineRightToLeft;
        };
        std::sort(pieces.begin(), pieces.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        // Runs of one direction, left to right on the line.
        QList<std::pair<bool, QStringList>> runs;
        for (const auto &piece : std::as_const(pieces)) {
            const bool rtl = rightToLeft(piece.second);
            if (runs.isEmpty() || runs.last().first != rtl)
                runs.append({rtl, QStringList()});
            runs.last().second << piece.second;
        }
        if (lineRightToLeft)
            std::reverse(runs.begin(), runs.end());
        QString line;
        for (auto &[rtl, texts] : runs) {
            if (rtl)
                std::reverse(texts.begin(), texts.end());
            line += texts.join(QString());
        }
        read << line.trimmed();
    }
    return read;
}

inline QStringList linesAsRead(QWidget *widget, const QStringList &expected)
{
    return linesAsRead(placedPaintedTexts(widget), expected);
}

} // namespace norvel::test
