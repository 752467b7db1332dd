#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace norvel {

class ProviderContainer;

// A card above the mode selector suggesting the cloud AI; only in the on-device mode and until
// dismissed for good.
class CloudAiNudge : public QWidget
{
    Q_OBJECT
public:
    explicit CloudAiNudge(ProviderContainer &container, QWidget *parent = nullptr);

    // Whether the card should show for the current mode and dismissal.
    bool wanted() const;
    void useCloudAi();
    void dismiss();
    void retranslate();
    void setFontScale(double scale);

    QToolButton *closeButton() const { return m_close; }
    QLabel *actionLabel() const { return m_action; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ProviderContainer &m_container;
    QLabel *m_badge;
    QLabel *m_title;
    QLabel *m_message;
    QLabel *m_action;
    QToolButton *m_close;
    double m_fontScale = 1.0;
};

} // namespace norvel
