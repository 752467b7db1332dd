#pragma once

#include "core/utils/transcription_mode.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

namespace norvel {

// The two-tab switch between the on-device model and the cloud AI. With cloud AI declined the cloud
// tab is struck through and explains itself in a dialog instead of changing the mode.
class ModeSelector : public QWidget
{
    Q_OBJECT
public:
    explicit ModeSelector(std::function<void(TranscriptionMode)> onChanged, QWidget *parent = nullptr);

    void setMode(TranscriptionMode mode);
    TranscriptionMode mode() const { return m_mode; }
    void setFontScale(double scale);
    // Only a stored decline counts; undecided is an ordinary tab.
    void setConsentDeclined(bool declined);
    bool consentDeclined() const { return m_consentDeclined; }
    // The tab's area: 0 whisper, 1 cloud.
    QRect tabRect(int index) const;
    // What a tap on a tab does.
    void tapTab(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The declined tab's dialog leads to the settings.
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    [[nodiscard]] QCoro::Task<void> showDeclinedDialog();

    std::function<void(TranscriptionMode)> m_onChanged;
    TranscriptionMode m_mode = TranscriptionMode::whisper;
    double m_fontScale = 1.0;
    bool m_consentDeclined = false;
};

} // namespace norvel
