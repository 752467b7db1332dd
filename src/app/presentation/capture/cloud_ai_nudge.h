#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace norvel {

// A card above the mode selector suggesting the cloud AI; only in the on-device mode and until
// dismissed for good.
class CloudAiNudge : public QWidget
{
    Q_OBJECT
public:
    explicit CloudAiNudge(QWidget *parent = nullptr);

    void retranslate();
    void setFontScale(double scale);

    QToolButton *closeButton() const { return m_close; }
    QLabel *actionLabel() const { return m_action; }

Q_SIGNALS:
    // The link: switch to the cloud AI.
    void useCloudAiRequested();
    // The close button: hide the card for good.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_badge;
    QLabel *m_title;
    QLabel *m_message;
    QLabel *m_action;
    QToolButton *m_close;
    double m_fontScale = 1.0;
};

} // namespace norvel
