#pragma once

#include "presentation/capture/carousel_card.h"

#include <optional>

namespace norvel {

// The carousel's notice card: the title of the newest admin notice, or a line saying there is none.
class NotificationsShortcutSlide : public CarouselCard
{
    Q_OBJECT
public:
    NotificationsShortcutSlide(ProviderContainer &container, bool isDark, QWidget *parent = nullptr);

    // The newest notice's title as stored, none without notices.
    std::optional<QString> latestTitle() const;
    QString bodyText() const;
    QString linkText() const;
    void activate() override;

protected:
    Look look() const override;
    void paintEvent(QPaintEvent *) override;
};

} // namespace norvel
