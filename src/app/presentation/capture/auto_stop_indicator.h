#pragma once

#include <QWidget>

class QLabel;

namespace norvel {

// While recording: how far the session is towards the auto-stop limit, red in its last 15 %.
class AutoStopIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit AutoStopIndicator(QWidget *parent = nullptr);

    // The auto-stop limit in seconds.
    void setLimitSeconds(int seconds);
    void setElapsedSeconds(int seconds);
    void setFontScale(double scale);
    void retranslate();

    // The bar's value (0..1), whether it is in its warning colours, and whether anything shows.
    double progress() const;
    bool isWarning() const;
    bool showsAnything() const;
    QString text() const;
    QColor barColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int remaining() const { return m_limit - m_elapsed; }

    int m_limit = 0;
    int m_elapsed = 0;
    double m_fontScale = 1.0;
    QLabel *m_label;
};

} // namespace norvel
