#pragma once

#include "core/utils/transcription_mode.h"
#include "presentation/capture/capture_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace norvel {

class AutoStopIndicator;
class CaptureSheets;
class CloudAiNudge;
class ConsentDeclinedBanner;
class EndSessionButton;
class LanguagePicker;
class LocalLLMChip;
class MicButton;
class ModeDescription;
class ModeSelector;
class ProviderContainer;
class QuObRiNText;
class TrustSignalChip;
class WaveformVisualizer;
class WhisperDownloadBanner;

// The Record tab: mode and language while idle; timer, status, auto-stop countdown, waveform and End
// Session while a recording runs. The session itself (the cloud checks before a start, pause and resume,
// cancel, the end of a session) is the recording session service's; the screen answers its questions
// with the app's sheets and shows what its controller reports.
class CaptureScreen : public QWidget
{
    Q_OBJECT
public:
    using View = CaptureController::View;

    CaptureScreen(ProviderContainer &container, std::function<void()> onEndSession, QWidget *parent = nullptr);
    ~CaptureScreen() override;

    CaptureController &controller() const { return *m_controller; }
    View view() const;
    QString recordingLabel(TranscriptionMode mode) const;

    // The microphone button's tap.
    [[nodiscard]] QCoro::Task<void> toggleRecording();
    // The cancel button's tap.
    void cancelRecording();
    // The End Session button and the auto-stop edge.
    [[nodiscard]] QCoro::Task<void> handleEndSession();

    MicButton *micButton() const { return m_mic; }
    WaveformVisualizer *waveform() const { return m_waveform; }
    EndSessionButton *endSessionButton() const { return m_endSession; }
    ModeSelector *modeSelector() const { return m_modeSelector; }
    LanguagePicker *languagePicker() const { return m_languagePicker; }
    LocalLLMChip *llmChip() const { return m_llmChip; }
    AutoStopIndicator *autoStopIndicator() const { return m_autoStop; }
    QLabel *timerLabel() const { return m_timer; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *hintLabel() const { return m_hint; }
    QWidget *carousel() const { return m_carousel; }
    CloudAiNudge *nudge() const { return m_nudge; }
    ConsentDeclinedBanner *consentBanner() const { return m_consentBanner; }
    TrustSignalChip *trustChip() const { return m_trust; }
    QToolButton *cancelButton() const { return m_cancel; }
    WhisperDownloadBanner *whisperBanner() const { return m_whisperBanner; }
    // Settings beside the microphone rather than above it (wide windows).
    bool twoColumns() const { return m_twoColumns; }
    // Every control of the tab, shown or not.
    QList<QWidget *> controls() const;
    // The shown controls that are not wholly in view at their full height, with where they are; empty
    // when everything can be reached without scrolling.
    QStringList controlsOutOfView() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    bool event(QEvent *) override;

private:
    void build();
    void connectControls();
    void refresh();
    void makeCarousel();
    CaptureSheets sheets();
    void applyScale();
    void fitStage();
    void onSessionEnded(const QString &snack);
    void showSnack(const QString &text);

    // For the notices page it opens.
    ProviderContainer &m_container;
    CaptureController *m_controller;
    std::function<void()> m_onEndSession;

    double m_fontScale = 1.0;
    bool m_twoColumns = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_brand = nullptr;
    QLabel *m_tagline = nullptr;
    QuObRiNText *m_maker = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_body = nullptr;
    QBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_settingsPane = nullptr;
    QWidget *m_stagePane = nullptr;
    CloudAiNudge *m_nudge = nullptr;
    ConsentDeclinedBanner *m_consentBanner = nullptr;
    QWidget *m_modeBlock = nullptr;
    ModeSelector *m_modeSelector = nullptr;
    ModeDescription *m_modeDescription = nullptr;
    LanguagePicker *m_languagePicker = nullptr;
    LocalLLMChip *m_llmChip = nullptr;
    WhisperDownloadBanner *m_whisperBanner = nullptr;
    QWidget *m_sessionBlock = nullptr;
    QLabel *m_timer = nullptr;
    QToolButton *m_cancel = nullptr;
    QLabel *m_statusDot = nullptr;
    QLabel *m_status = nullptr;
    AutoStopIndicator *m_autoStop = nullptr;
    TrustSignalChip *m_trust = nullptr;
    MicButton *m_mic = nullptr;
    QPlainTextEdit *m_liveTranscript = nullptr;
    WaveformVisualizer *m_waveform = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_carouselSlot = nullptr;
    QPointer<QWidget> m_carousel;
    EndSessionButton *m_endSession = nullptr;
};

} // namespace norvel
