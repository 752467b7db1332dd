#pragma once

#include <QPushButton>

namespace norvel {

class ProviderContainer;

// "Learn more" under a notice: opens the notice's link through the URL launcher (https and mailto only).
class NoticeLinkButton : public QPushButton
{
    Q_OBJECT
public:
    NoticeLinkButton(ProviderContainer &container, QString actionUrl, QWidget *parent = nullptr);

    QString actionUrl() const { return m_url; }

private:
    QString m_url;
};

} // namespace norvel
