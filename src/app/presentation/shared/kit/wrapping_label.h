#pragma once

#include <QLabel>

class QTextLayout;

namespace norvel {

// A plain-text label that wraps at word boundaries and, for a word wider than the line (a title without
// blanks, a pasted link), anywhere inside it, so nothing is cut at the edge. QLabel's own wrapping keeps
// such a word whole and makes the label as wide as the word.
class WrappingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget *parent = nullptr);

    // The text as painted at the current width, line by line (tests).
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Lays the text out inside the margins of a label of this width; returns the text's height.
    qreal layOut(QTextLayout &layout, int width) const;
};

} // namespace norvel
