#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace norvel {

// Shown while idle in the cloud mode when cloud AI was declined: says so and leads to the settings.
class ConsentDeclinedBanner : public QWidget
{
    Q_OBJECT
public:
    explicit ConsentDeclinedBanner(QWidget *parent = nullptr);

    void retranslate();
    void setFontScale(double scale);
    QPushButton *settingsButton() const { return m_cta; }

Q_SIGNALS:
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_body;
    QPushButton *m_cta;
    double m_fontScale = 1.0;
};

} // namespace norvel
