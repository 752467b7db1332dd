#pragma once

#include "presentation/capture/carousel_card.h"

#include <QDateTime>

namespace norvel {

// The carousel's tip of the day; each tip leads to the feature it describes.
class FeatureSpotlightSlide : public CarouselCard
{
    Q_OBJECT
public:
    struct Tip
    {
        QString icon;
        QString titleKey;
        QString descKey;
        QRgb accent;
        QRgb lightFrom, lightTo;
        QRgb darkFrom, darkTo;
    };

    explicit FeatureSpotlightSlide(bool isDark, QWidget *parent = nullptr);

    static const QList<Tip> &tips();
    // Whole days since 1 January 00:00 local time, modulo the number of tips.
    static int tipIndexFor(const QDateTime &now);
    int tipIndex() const;
    void activate() override;

Q_SIGNALS:
    // Where each tip leads.
    void libraryRequested();
    void cloudAiRequested();
    void themePickerRequested();

protected:
    Look look() const override;
    void paintEvent(QPaintEvent *) override;
};

} // namespace norvel
