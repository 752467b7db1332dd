#pragma once

#include <QColor>
#include <QWidget>

namespace norvel {

// One card of the Record tab's carousel: a rounded box with a diagonal gradient and a thin border in
// the card's accent. The carousel handles the pointer and passes taps on with card coordinates.
class CarouselCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int marginH = 6;
    static constexpr int padding = 14;
    static constexpr double radius = 16;

    explicit CarouselCard(bool isDark, QWidget *parent = nullptr);

    // A tap anywhere on the card runs its action, unless a control inside it takes the tap.
    virtual void tap(const QPoint &pos);
    virtual void activate() = 0;
    QRect boxRect() const;

protected:
    struct Look
    {
        QColor from, to, border;
    };
    virtual Look look() const = 0;
    void paintEvent(QPaintEvent *) override;

    QColor titleColor() const;
    QColor secondaryColor() const;

    bool m_dark;
};

} // namespace norvel
