#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace norvel {

class ProviderContainer;

// Shown while idle in the cloud mode when cloud AI was declined: says so and leads to the settings.
class ConsentDeclinedBanner : public QWidget
{
    Q_OBJECT
public:
    explicit ConsentDeclinedBanner(ProviderContainer &container, QWidget *parent = nullptr);

    void goToSettings();
    void retranslate();
    void setFontScale(double scale);
    QPushButton *settingsButton() const { return m_cta; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ProviderContainer &m_container;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_body;
    QPushButton *m_cta;
    double m_fontScale = 1.0;
};

} // namespace norvel
