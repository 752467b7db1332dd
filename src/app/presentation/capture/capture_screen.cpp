/*
 * Builds and drives the Record tab. build lays out a header above two panes, settings and stage,
 * and connectControls wires the widgets to the controller. refresh then repaints every part from
 * the controller's view, mode and recording state whenever the controller or the theme signals a
 * change. applyScale runs on show and on each resize: it picks the font scale, the margins and a
 * one- or two-column layout, then refreshes, and fitStage caps the microphone so the stage fits in
 * two columns. The promo carousel is built when the tab turns idle and deleted when a session
 * begins. Taps on the microphone and End Session start coroutines whose outcomes return as snack
 * texts or through the controller's sessionEnded.
 */
#include "presentation/capture/capture_screen.h"

#include "config/capture_collaborators.h"
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "core/utils/unawaited.h"
#include "presentation/capture/auto_stop_indicator.h"
#include "presentation/capture/capture_sheets.h"
#include "presentation/capture/capture_style.h"
#include "presentation/capture/cloud_ai_nudge.h"
#include "presentation/capture/consent_declined_banner.h"
#include "presentation/capture/end_session_button.h"
#include "presentation/capture/language_picker.h"
#include "presentation/capture/mic_button.h"
#include "presentation/capture/mode_description.h"
#include "presentation/capture/mode_selector.h"
#include "presentation/capture/promo_carousel.h"
#include "presentation/capture/trust_signal_chip.h"
#include "presentation/capture/waveform_visualizer.h"
#include "presentation/capture/whisper_download_banner.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/quobrin_text.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/notices/notifications_screen.h"
#include "presentation/shared/pickers/cloud_ai_consent_sheet.h"
#include "presentation/shared/pickers/cloud_ai_sign_in_sheet.h"
#include "presentation/shared/pickers/local_llm_chip.h"
#include "presentation/shared/pickers/local_llm_controller.h"
#include "presentation/shared/pickers/quick_pickers.h"
#include "services/tutorial_keys.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace norvel {

using CaptureStyle::rgba;

namespace {
// Status colour while a session runs and while it is paused; the paused one also colours the
// resume hint.
constexpr QRgb runningRed = AppColors::error;
constexpr QRgb pausedRed = AppColors::primary;

// Makes a margin-free horizontal row under parent and returns its layout through the reference, so
// the caller can fill the row and then place the returned widget in its own layout.
QWidget *hbox(QWidget *parent, QHBoxLayout *&layout)
{
    auto *w = new QWidget(parent);
    layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

} // namespace

// The controller is a child of the screen and is destroyed with it.
CaptureScreen::CaptureScreen(ProviderContainer &container, std::function<void()> onEndSession, QWidget *parent)
    : QWidget(parent),
      m_container(container),
      m_controller(new CaptureController(captureCollaborators(container), this)),
      m_onEndSession(std::move(onEndSession))
{
    setObjectName(QStringLiteral("CaptureScreen"));
    // Widgets must exist before connectControls wires them, and the first refresh runs only after
    // both.
    build();
    connectControls();

    connect(m_controller, &CaptureController::changed, this, &CaptureScreen::refresh);
    connect(m_controller, &CaptureController::sessionEnded, this, &CaptureScreen::onSessionEnded);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &CaptureScreen::refresh);
    // The nudge and the banner retranslate themselves directly on a locale change; refresh resets
    // the texts that the screen owns.
    connect(m_controller, &CaptureController::localeChanged, m_nudge, &CloudAiNudge::retranslate);
    connect(m_controller, &CaptureController::localeChanged, m_consentBanner, &ConsentDeclinedBanner::retranslate);
    refresh();
}

CaptureScreen::~CaptureScreen() = default;

void CaptureScreen::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = SheetParts::rowScroller(this);
    outer->addWidget(m_scroll);

    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setSpacing(14);
    m_scroll->setWidget(m_column);
    m_column->setAutoFillBackground(false); // setWidget turned it on

    // 1. Header.
    auto *header = m_header = new QWidget(m_column);
    auto *hl = new QVBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(4);
    m_brand = CaptureStyle::plainLabel(header);
    m_brand->setText(QStringLiteral("NORVELO"));
    m_brand->setAlignment(Qt::AlignHCenter);
    m_tagline = CaptureStyle::plainLabel(header);
    m_tagline->setAlignment(Qt::AlignHCenter);
    m_maker = new QuObRiNText(QStringLiteral("Powered by "), 11, 1.0, header);
    m_maker->setAlignment(Qt::AlignHCenter);
    hl->addWidget(m_brand);
    hl->addWidget(m_tagline);
    hl->addWidget(m_maker);
    m_layout->addWidget(header);

    // Below the header: the settings and session figures, then the stage with the microphone. One
    // column on narrow windows; side by side on wide ones, so that nothing needs scrolling there.
    m_body = new QWidget(m_column);
    // A QBoxLayout rather than a fixed vertical one, so applyScale can turn the panes side by
    // side.
    m_bodyLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(14);
    m_settingsPane = new QWidget(m_body);
    auto *settings = new QVBoxLayout(m_settingsPane);
    settings->setContentsMargins(0, 0, 0, 0);
    settings->setSpacing(14);
    m_stagePane = new QWidget(m_body);
    auto *stage = new QVBoxLayout(m_stagePane);
    stage->setContentsMargins(0, 0, 0, 0);
    stage->setSpacing(14);
    // Equal stretch, so side by side the two panes split the width evenly.
    m_bodyLayout->addWidget(m_settingsPane, 1);
    m_bodyLayout->addWidget(m_stagePane, 1);
    m_layout->addWidget(m_body);
    // These leading stretches, together with the trailing ones added at the end of build, centre
    // each pane's content vertically when there is spare height.
    settings->addStretch(1);
    stage->addStretch(1);

    // 2, 3. Cloud suggestion and the declined banner.
    m_nudge = new CloudAiNudge(m_settingsPane);
    settings->addWidget(m_nudge);
    m_consentBanner = new ConsentDeclinedBanner(m_settingsPane);
    settings->addWidget(m_consentBanner);

    // 4. Mode and language.
    m_modeBlock = new QWidget(m_settingsPane);
    auto *ml = new QVBoxLayout(m_modeBlock);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(8);
    m_modeSelector
        = new ModeSelector([ctl = m_controller](TranscriptionMode mode) { ctl->setMode(mode); }, m_modeBlock);
    TutorialKeys::attach(TutorialKeys::modeSelector, m_modeSelector);
    m_modeDescription = new ModeDescription(m_modeBlock);
    QHBoxLayout *langRow = nullptr;
    QWidget *langRowWidget = hbox(m_modeBlock, langRow);
    m_languagePicker = new LanguagePicker(langRowWidget);
    TutorialKeys::attach(TutorialKeys::languagePicker, m_languagePicker);
    langRow->addWidget(m_languagePicker, 1);
    langRow->addSpacing(8);
    m_llmChip = new LocalLLMChip(langRowWidget);
    LocalLLMController::attach(m_llmChip, m_controller->localLLM());
    langRow->addWidget(m_llmChip);
    ml->addWidget(m_modeSelector);
    ml->addWidget(m_modeDescription);
    ml->addWidget(langRowWidget);
    settings->addWidget(m_modeBlock);

    // 5. The on-device model's download.
    m_whisperBanner = new WhisperDownloadBanner(m_settingsPane);
    settings->addWidget(m_whisperBanner);

    // 6. Timer, status and auto-stop while a session runs.
    m_sessionBlock = new QWidget(m_settingsPane);
    auto *sl = new QVBoxLayout(m_sessionBlock);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(6);
    QHBoxLayout *timerRow = nullptr;
    QWidget *timerRowWidget = hbox(m_sessionBlock, timerRow);
    timerRow->addStretch(1);
    m_timer = CaptureStyle::plainLabel(timerRowWidget);
    m_timer->setObjectName(QStringLiteral("captureTimer"));
    timerRow->addWidget(m_timer);
    timerRow->addSpacing(10);
    // Shown only inside the session block, so it is reachable only while recording or paused.
    m_cancel = new QToolButton(timerRowWidget);
    m_cancel->setObjectName(QStringLiteral("captureCancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setFixedSize(32, 32);
    connect(m_cancel, &QToolButton::clicked, this, &CaptureScreen::cancelRecording);
    timerRow->addWidget(m_cancel);
    timerRow->addStretch(1);
    QHBoxLayout *statusRow = nullptr;
    QWidget *statusRowWidget = hbox(m_sessionBlock, statusRow);
    statusRow->addStretch(1);
    m_statusDot = new QLabel(statusRowWidget);
    m_statusDot->setFixedSize(8, 8);
    statusRow->addWidget(m_statusDot);
    statusRow->addSpacing(6);
    m_status = CaptureStyle::plainLabel(statusRowWidget);
    statusRow->addWidget(m_status);
    statusRow->addStretch(1);
    m_autoStop = new AutoStopIndicator(m_sessionBlock);
    sl->addWidget(timerRowWidget);
    sl->addWidget(statusRowWidget);
    sl->addWidget(m_autoStop);
    settings->addWidget(m_sessionBlock);

    // 7. Where the audio goes.
    m_trust = new TrustSignalChip(m_settingsPane);
    settings->addWidget(m_trust, 0, Qt::AlignHCenter);

    // 8. The microphone.
    m_mic = new MicButton([this] { unawaited(toggleRecording()); }, m_stagePane);
    TutorialKeys::attach(TutorialKeys::micButton, m_mic->buttonArea());
    stage->addWidget(m_mic, 0, Qt::AlignHCenter);

    // 9. Live transcript (live speech mode only).
    m_liveTranscript = new QPlainTextEdit(m_stagePane);
    m_liveTranscript->setReadOnly(true);
    m_liveTranscript->setMaximumHeight(100);
    m_liveTranscript->setFont(CaptureStyle::font(15));
    stage->addWidget(m_liveTranscript);

    // 10. Waveform.
    m_waveform = new WaveformVisualizer(m_stagePane);
    stage->addWidget(m_waveform);

    // 11. Hint and carousel.
    m_hint = CaptureStyle::plainLabel(m_stagePane, true);
    m_hint->setAlignment(Qt::AlignHCenter);
    stage->addWidget(m_hint);
    m_carouselSlot = new QWidget(m_stagePane);
    // Reserves the carousel's band and dots before any carousel exists, so building or deleting
    // one does not shift the stage.
    m_carouselSlot->setFixedHeight(PromoCarousel::bandHeight + PromoCarousel::dotsHeight);
    // The layout takes the slot as its parent and is reached later through layout().
    new QVBoxLayout(m_carouselSlot);
    m_carouselSlot->layout()->setContentsMargins(0, 0, 0, 0);
    stage->addWidget(m_carouselSlot);

    // 12. End Session.
    m_endSession = new EndSessionButton([this] { unawaited(handleEndSession()); }, m_stagePane);
    stage->addWidget(m_endSession);

    settings->addStretch(1);
    stage->addStretch(1);
    // This trailing stretch is the last item in m_layout; applyScale switches its stretch by index
    // count() - 1.
    m_layout->addStretch(1);
}

void CaptureScreen::connectControls()
{
    CaptureController *ctl = m_controller;
    // Switches straight to the cloud mode; consent is asked only when a recording starts.
    connect(m_nudge, &CloudAiNudge::useCloudAiRequested, ctl, [ctl] { ctl->setMode(TranscriptionMode::gemini); });
    connect(m_nudge, &CloudAiNudge::dismissRequested, ctl, &CaptureController::dismissNudge);
    connect(m_consentBanner, &ConsentDeclinedBanner::settingsRequested, ctl, &CaptureController::openSettings);
    connect(m_modeSelector, &ModeSelector::settingsRequested, ctl, &CaptureController::openSettings);

    // Each block below wires one setting the same way: a lambda pushes the controller's current
    // value into its widget, runs on the change signal with the widget as context so the
    // connection dies with the widget, and runs once now to fill the widget before any change
    // arrives.
    const auto language = [this] { m_languagePicker->setLanguage(m_controller->recordingLanguage()); };
    connect(ctl, &CaptureController::recordingLanguageChanged, m_languagePicker, language);
    connect(m_languagePicker, &LanguagePicker::languageChosen, ctl, &CaptureController::setRecordingLanguage);
    language();

    const auto limit = [this] { m_autoStop->setLimitSeconds(m_controller->autoStopSeconds()); };
    connect(ctl, &CaptureController::autoStopChanged, m_autoStop, limit);
    limit();

    const auto download = [this] { m_whisperBanner->setStatus(m_controller->whisperDownload()); };
    connect(ctl, &CaptureController::whisperDownloadChanged, m_whisperBanner, download);
    // Texts follow the locale, while setStatus follows the download's progress.
    connect(ctl, &CaptureController::localeChanged, m_whisperBanner, &WhisperDownloadBanner::refresh);
    connect(m_whisperBanner, &WhisperDownloadBanner::downloadRequested, ctl, &CaptureController::downloadWhisperModel);
    download();
}

void CaptureScreen::makeCarousel()
{
    // Every connection to the carousel uses it as context, so deleting it in refresh removes them
    // all.
    auto *carousel = new PromoCarousel(m_carouselSlot);
    CaptureController *ctl = m_controller;
    const auto stats = [carousel, ctl] { carousel->setStatsEntries(StatsSlide::entriesOf(ctl->notes())); };
    const auto notices = [carousel, ctl] { carousel->setLatestNotice(ctl->latestNoticeTitle(), ctl->noticesFailed()); };
    connect(ctl, &CaptureController::notesChanged, carousel, stats);
    connect(ctl, &CaptureController::noticesChanged, carousel, notices);
    // Seeded at once, because a fresh carousel would otherwise stay empty until the next notes or
    // notices change.
    stats();
    notices();
    connect(carousel, &PromoCarousel::libraryRequested, ctl, &CaptureController::openLibrary);
    connect(carousel, &PromoCarousel::cloudAiRequested, ctl, [ctl] { ctl->setMode(TranscriptionMode::gemini); });
    // The picker and the notifications screen open with the screen as parent and context.
    connect(carousel, &PromoCarousel::themePickerRequested, this,
            [this] { unawaited(showThemePicker(this, m_controller->themeSetting())); });
    connect(carousel, &PromoCarousel::notificationsRequested, this,
            [this] { NotificationsScreen::push(this, m_container); });
    // refresh reads m_carousel to decide whether to build a carousel or delete the current one.
    m_carousel = carousel;
    m_carouselSlot->layout()->addWidget(m_carousel);
}

CaptureSheets CaptureScreen::sheets()
{
    // The controller is the screen's child: alive whenever the screen is there to ask.
    CaptureController *ctl = m_controller;
    // Two callbacks: the consent sheet, given the stored decision and the store function, and the
    // sign-in sheet, given the auth service. The sheet layer calls each with the screen as parent.
    return CaptureSheets(this,
                         {
                             [ctl](QWidget *screen) {
                                 return CloudAiConsentSheet::showIfNeeded(screen, ctl->consentDecision(),
                                                                          ctl->consentStore());
                             },
                             [ctl](QWidget *screen) { return showCloudAiSignInSheet(screen, ctl->auth(), true); },
                         });
}

QList<QWidget *> CaptureScreen::controls() const
{
    // Every control checked by controlsOutOfView, in top-to-bottom order.
    QList<QWidget *> all{
        m_brand,          m_tagline, m_maker,          m_nudge,    m_consentBanner, m_modeSelector, m_modeDescription,
        m_languagePicker, m_llmChip, m_whisperBanner,  m_timer,    m_cancel,        m_status,       m_autoStop,
        m_trust,          m_mic,     m_liveTranscript, m_waveform, m_hint,          m_carouselSlot, m_endSession};
    return all;
}

QStringList CaptureScreen::controlsOutOfView() const
{
    // Returns a text report: "scrolling" if the column scrolls, then one line per visible control
    // that lies outside the visible area or is squeezed below its minimum height.
    QStringList out;
    QWidget *viewport = m_scroll->viewport();
    const QWidget *win = window();
    QRect inView = viewport->rect();
    // What the window cuts off is out of view as well.
    inView &= QRect(viewport->mapFrom(win, QPoint(0, 0)), win->size());
    // A positive maximum means the column is taller than the viewport.
    if (m_scroll->verticalScrollBar()->maximum() > 0)
        out << QStringLiteral("scrolling");
    for (QWidget *w : controls()) {
        // Controls hidden by themselves or by an ancestor are skipped, such as the session block's
        // parts while idle.
        if (!w->isVisibleTo(win))
            continue;
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        // Kept out of the report only if it lies wholly in view and has at least its minimum
        // hinted height.
        if (inView.contains(r) && w->height() >= w->minimumSizeHint().height())
            continue;
        // Falls back to the class name for widgets without an object name.
        const QString name
            = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        // For example, "captureTimer at 12,340 120x58 (view 800x600)", with the position in
        // viewport coordinates.
        out << QStringLiteral("%1 at %2,%3 %4x%5 (view %6x%7)")
                   .arg(name)
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(inView.width())
                   .arg(inView.height());
    }
    return out;
}

CaptureScreen::View CaptureScreen::view() const
{
    return m_controller->view();
}

QString CaptureScreen::recordingLabel(TranscriptionMode mode) const
{
    switch (mode) {
    case TranscriptionMode::speechToText:
        return AppTr::t(QStringLiteral("liveTranscription"));
    case TranscriptionMode::whisper:
        return AppTr::t(QStringLiteral("recordingWhisper"));
    case TranscriptionMode::gemini:
        return AppTr::t(QStringLiteral("recordingGemini"));
    }
    // Reached only for a value outside the three modes, giving an empty label.
    return {};
}

void CaptureScreen::refresh()
{
    const RecordingState &s = m_controller->recording();
    const TranscriptionMode mode = m_controller->mode();
    const View v = view();
    // While the microphone opens the tab keeps its idle layout, with nothing that changes the session.
    const bool starting = v == View::starting;
    // Starting shares the idle layout; the loop below disables its controls instead.
    const bool idle = v == View::idle || starting;
    const EchoColors &c = colors();
    const double fs = m_fontScale;

    // Fonts are rebuilt on each refresh from fs, so a new scale from applyScale reaches every
    // label here. The brand gets 4 px of extra letter spacing.
    m_brand->setFont([&] {
        QFont f = CaptureStyle::font(24 * fs, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        return f;
    }());
    CaptureStyle::setTextColor(m_brand, c.textPrimary);
    m_tagline->setText(AppTr::t(QStringLiteral("smartMeetingRecorder")));
    m_tagline->setFont(CaptureStyle::font(13 * fs));
    CaptureStyle::setTextColor(m_tagline, c.textSecondary);

    const bool declined = m_controller->consentDeclined();
    // The nudge, the banners and the mode block appear only with the idle layout; the session
    // block, the waveform and End Session appear only outside it.
    m_nudge->setVisible(idle && m_controller->nudgeWanted());
    m_consentBanner->setVisible(idle && mode == TranscriptionMode::gemini && declined);
    m_modeBlock->setVisible(idle);
    m_whisperBanner->setVisible(idle && mode == TranscriptionMode::whisper);
    // Disabled rather than hidden while starting, so the layout stays put while a tap cannot
    // change the mode or the session.
    for (QWidget *w : {static_cast<QWidget *>(m_nudge), static_cast<QWidget *>(m_consentBanner), m_modeBlock,
                       static_cast<QWidget *>(m_mic)})
        w->setEnabled(!starting);
    m_modeSelector->setConsentDeclined(declined);
    m_modeSelector->setMode(mode);
    m_modeDescription->setMode(mode);

    m_sessionBlock->setVisible(!idle);
    if (!idle) {
        // Timer, status and auto-stop progress update only while a session is shown; while idle
        // they keep their last values hidden.
        m_timer->setText(formatBufferDuration(s.elapsedSeconds));
        QFont tf = CaptureStyle::font(48 * fs, QFont::Thin);
        m_timer->setFont(tf);
        CaptureStyle::setTextColor(m_timer, c.textPrimary);
        m_cancel->setIcon(AppIcons::icon(QStringLiteral("close"), c.textSecondary, 16));
        m_cancel->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 16px; }")
                .arg(c.surface.name(QColor::HexArgb), c.border.name(QColor::HexArgb)));
        // For example, a paused session shows the "paused" text, its dot and the label in the
        // paused colour; a running one shows the mode's label in the running colour.
        const QColor red = rgba(s.paused ? pausedRed : runningRed);
        m_status->setText(s.paused ? AppTr::t(QStringLiteral("paused")) : recordingLabel(mode));
        m_status->setFont(CaptureStyle::font(15 * fs, QFont::Medium));
        CaptureStyle::setTextColor(m_status, red);
        m_statusDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(red.name()));
        m_autoStop->setElapsedSeconds(s.elapsedSeconds);
    }

    m_trust->setVisible(idle);
    m_trust->setMode(mode);
    // The microphone gets the raw recording and paused flags, not the view, so it reads
    // not-recording while starting.
    m_mic->setState(s.recording, s.paused);

    // Paused hides the live transcript even in live speech mode, and so does an empty transcript.
    const bool showLive
        = v == View::recording && mode == TranscriptionMode::speechToText && !s.liveTranscript.isEmpty();
    m_liveTranscript->setVisible(showLive);
    // Set only when the text changed, so repeated refreshes leave the scroll position alone; after
    // a change it jumps to the bottom to show the newest words.
    if (showLive && m_liveTranscript->toPlainText() != s.liveTranscript) {
        m_liveTranscript->setPlainText(s.liveTranscript);
        m_liveTranscript->verticalScrollBar()->setValue(m_liveTranscript->verticalScrollBar()->maximum());
    }

    m_waveform->setVisible(!idle);
    // Amplitudes are passed even while hidden.
    m_waveform->setAmplitudes(s.waveAmplitudes);

    switch (v) {
    case View::idle:
        m_hint->setText(AppTr::t(QStringLiteral("tapToStart")));
        CaptureStyle::setTextColor(m_hint, c.textSecondary);
        break;
    case View::starting:
        m_hint->setText(AppTr::t(QStringLiteral("micStarting")));
        CaptureStyle::setTextColor(m_hint, c.textSecondary);
        break;
    case View::paused:
        m_hint->setText(AppTr::t(QStringLiteral("tapToResume")));
        CaptureStyle::setTextColor(m_hint, rgba(pausedRed));
        break;
    case View::recording:
        m_hint->clear();
        break;
    }
    m_hint->setFont(CaptureStyle::font(15 * fs));
    // Kept in place, empty, while recording: the microphone above would move at each pause otherwise.
    m_hint->setMinimumHeight(m_hint->fontMetrics().height());

    // The carousel lives only while idle; a new one starts over each time.
    if (idle && !m_carousel) {
        makeCarousel();
    } else if (!idle && m_carousel) {
        // The next idle refresh builds a fresh carousel, seeded from the controller.
        delete m_carousel.data();
    }
    m_carouselSlot->setVisible(idle);

    m_endSession->setVisible(!idle);
    m_endSession->setElapsedSeconds(s.elapsedSeconds);
    // Last, because it measures the visibility set above.
    fitStage();
}

void CaptureScreen::fitStage()
{
    if (!m_twoColumns) {
        // In one column the page scrolls, so no room is computed and 0 goes to the microphone
        // instead.
        m_mic->setMaxSide(0);
        return;
    }
    // Side by side, the stage holds the microphone above what the state shows under it; on a low window
    // (or under a banner of the shell) the microphone gives way rather than push those out of view.
    const QMargins margins = m_layout->contentsMargins();
    // Room is the viewport's height less the column's margins, the header and one gap. For
    // example, 700 − 8 − 4 − 80 − 14 = 594; with a 60 px waveform, a 20 px hint and a 50 px End
    // Session, each plus a 10 px gap, the microphone gets 594 − 160 = 434.
    int room = m_scroll->viewport()->height() - margins.top() - margins.bottom() - m_header->sizeHint().height()
        - m_layout->spacing();
    const int gap = m_stagePane->layout()->spacing();
    for (QWidget *w : {static_cast<QWidget *>(m_liveTranscript), static_cast<QWidget *>(m_waveform),
                       static_cast<QWidget *>(m_hint), m_carouselSlot, static_cast<QWidget *>(m_endSession)})
        if (!w->isHidden())
            room -= w->sizeHint().height() + gap;
    m_mic->setMaxSide(room);
}

void CaptureScreen::applyScale()
{
    // Sizes come from the whole window, so the scale follows the window rather than this tab
    // alone.
    const QSizeF win = window() ? QSizeF(window()->size()) : QSizeF(size());
    m_fontScale = Responsive::fontScale(win);
    const double pad = Responsive::horizontalPadding(win);
    const double maxW = Responsive::contentMaxWidth(win);
    // Without a passing scroll bar, so the margins do not shift when one comes and goes.
    const double w = m_scroll->maximumViewportSize().width();
    // Centres content narrower than the viewport. For example, a viewport 1400 wide with a 1000
    // maximum gives 200 on each side; with an unbounded maximum the side is 0.
    const double side = std::isfinite(maxW) && w > maxW ? (w - maxW) / 2 : 0;
    // Side by side once the window gives the content its full width. A window framed on a screen 1024 wide
    // is a little narrower than a desktop one, and in one column its microphone and End Session fell
    // below its bottom edge.
    m_twoColumns = !Responsive::isPhone(win) && std::isfinite(maxW) && win.width() - 2 * pad >= maxW;
    // Side by side the height is what is short: the margins and gaps give up some of it.
    m_layout->setContentsMargins(int(side + pad), m_twoColumns ? 8 : 20, int(side + pad), m_twoColumns ? 4 : 24);
    for (QWidget *pane : {m_settingsPane, m_stagePane})
        pane->layout()->setSpacing(m_twoColumns ? 10 : 14);
    m_bodyLayout->setDirection(m_twoColumns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_bodyLayout->setSpacing(m_twoColumns ? 32 : 14);
    // Wide, the two panes share the height below the header and centre their content in it.
    m_layout->setStretchFactor(m_body, m_twoColumns ? 1 : 0);
    // One column sends spare height to the trailing stretch below the body; two columns give it to
    // the body instead.
    m_layout->setStretch(m_layout->count() - 1, m_twoColumns ? 0 : 1);
    m_modeSelector->setFontScale(m_fontScale);
    m_modeDescription->setFontScale(m_fontScale);
    m_languagePicker->setFontScale(m_fontScale);
    m_autoStop->setFontScale(m_fontScale);
    m_trust->setFontScale(m_fontScale);
    m_nudge->setFontScale(m_fontScale);
    m_consentBanner->setFontScale(m_fontScale);
    m_endSession->setFontScale(m_fontScale);
    m_mic->refresh();
    // refresh reapplies fonts at the new scale and ends in fitStage, which reads the m_twoColumns
    // just set.
    refresh();
}

void CaptureScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Runs after the base handler, so the new size is already in place.
    applyScale();
}

bool CaptureScreen::event(QEvent *e)
{
    if (e->type() == QEvent::Show)
        applyScale();
    return QWidget::event(e);
}

void CaptureScreen::mousePressEvent(QMouseEvent *e)
{
    // A tap on the background takes the keyboard focus away.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    QWidget::mousePressEvent(e);
}

void CaptureScreen::onSessionEnded(const QString &snack)
{
    // An empty snack means there is nothing to tell, but the end-session callback still runs.
    if (!snack.isEmpty())
        showSnack(snack);
    if (m_onEndSession)
        m_onEndSession();
}

void CaptureScreen::showSnack(const QString &text)
{
    SnackBar::show(this, text);
}

QCoro::Task<void> CaptureScreen::toggleRecording()
{
    // Guards the code after the await, since the screen may be destroyed while the session runs.
    QPointer<CaptureScreen> self(this);
    // In this frame rather than in the screen: the session may still ask after the screen is gone.
    CaptureSheets ui = sheets();
    auto toggled = m_controller->toggleRecording(ui);
    // The task is moved into the await; reply.snack empty means nothing to show.
    const RecordingSessionService::Reply reply = co_await std::move(toggled);
    if (self && !reply.snack.isEmpty())
        self->showSnack(reply.snack);
}

void CaptureScreen::cancelRecording()
{
    m_controller->cancelRecording();
}

QCoro::Task<void> CaptureScreen::handleEndSession()
{
    // The outcome comes back through sessionEnded, as it does for the auto-stop.
    co_await m_controller->endSession();
}

} // namespace norvel
