#pragma once

#include "presentation/shared/kit/height_for_width_widget.h"

namespace norvel {

// Plain text wrapped to the width and cut after maxLines lines with an ellipsis. Only the lines that
// show are laid out, so a transcript of hours costs no more than its first lines.
class ClampedText : public HeightForWidthWidget
{
    Q_OBJECT
public:
    explicit ClampedText(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setMaxLines(int lines);
    void setColor(const QColor &color);
    void setLineHeight(double factor);
    // Pixels from one line to the next, and the same for any font and factor.
    int lineStep() const;
    static int lineStep(const QFontMetrics &metrics, double factor);
    // The text as painted, line by line (tests).
    QStringList shownLines() const;

    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    struct Line
    {
        QString text;
        bool elided = false;
        bool rightToLeft = false; // its paragraph's direction
    };
    QList<Line> layoutLines(int width) const;

    QString m_text;
    QColor m_color;
    int m_maxLines = 6;
    double m_lineHeight = 1.5;
};

} // namespace norvel
