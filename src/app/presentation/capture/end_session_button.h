#pragma once

#include <QWidget>

#include <functional>

namespace norvel {

// The full-width button under a running recording: a countdown until 10 s have been recorded, then
// "End Session & Save".
class EndSessionButton : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumSeconds = 10;

    explicit EndSessionButton(std::function<void()> onPressed, QWidget *parent = nullptr);

    void setElapsedSeconds(int seconds);
    void setFontScale(double scale);
    bool isReady() const { return m_elapsed >= minimumSeconds; }
    QString text() const;
    void press();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    std::function<void()> m_onPressed;
    int m_elapsed = 0;
    double m_fontScale = 1.0;
    bool m_down = false;
};

} // namespace norvel
