#pragma once

#include "presentation/capture/carousel_card.h"

#include <optional>

namespace norvel {

// The carousel's notice card: the title of the newest admin notice, or a line saying there is none or
// that they could not be loaded.
class NotificationsShortcutSlide : public CarouselCard
{
    Q_OBJECT
public:
    explicit NotificationsShortcutSlide(bool isDark, QWidget *parent = nullptr);

    // The newest notice's title as stored, none without notices (or while they load); loadFailed when
    // the notifications screen says they could not be loaded.
    void setLatestTitle(const std::optional<QString> &title, bool loadFailed);
    const std::optional<QString> &latestTitle() const { return m_latestTitle; }
    QString bodyText() const;
    QString linkText() const;
    void activate() override;

Q_SIGNALS:
    void notificationsRequested();

protected:
    Look look() const override;
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QString> m_latestTitle;
    bool m_loadFailed = false;
};

} // namespace norvel
