#pragma once

#include "core/utils/transcription_mode.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

namespace norvel {

class ProviderContainer;

// The two-tab switch between the on-device model and the cloud AI. With cloud AI declined the cloud
// tab is struck through and explains itself in a dialog instead of changing the mode.
class ModeSelector : public QWidget
{
    Q_OBJECT
public:
    ModeSelector(ProviderContainer &container, std::function<void(TranscriptionMode)> onChanged,
                 QWidget *parent = nullptr);

    void setMode(TranscriptionMode mode);
    TranscriptionMode mode() const { return m_mode; }
    void setFontScale(double scale);
    bool consentDeclined() const;
    // The tab's area: 0 whisper, 1 cloud.
    QRect tabRect(int index) const;
    // What a tap on a tab does.
    void tapTab(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    [[nodiscard]] static QCoro::Task<void> showDeclinedDialog(QWidget *parent, ProviderContainer &container);

    ProviderContainer &m_container;
    std::function<void(TranscriptionMode)> m_onChanged;
    TranscriptionMode m_mode = TranscriptionMode::whisper;
    double m_fontScale = 1.0;
};

} // namespace norvel
