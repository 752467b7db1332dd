/*
 * Passes the Record tab's collaborators through to its screen. The constructor connects each
 * notifier's change signal to one of the controller's own signals. The getters read the notifiers'
 * current state on each call and cache nothing. Settings, the tab request and the model download
 * are written fire-and-forget through unawaited, while toggling and ending a session hand their
 * tasks back to the caller.
 */
#include "presentation/capture/capture_controller.h"

#include "core/utils/unawaited.h"

namespace norvel {

namespace {
// Tab indexes handed to the requested-tab notifier by openLibrary and openSettings.
constexpr int libraryTab = 1;
constexpr int settingsTab = 2;
} // namespace

CaptureController::CaptureController(CaptureCollaborators with, QObject *parent)
    : QObject(parent), m_with(std::move(with))
{
    // The recording state, the session's starting and recovery flags, and the notifiers in the
    // loop below all fold into the one changed signal, so the screen redraws as a whole on any of
    // them.
    connect(&m_with.recording, &NotifierBase::changed, this, &CaptureController::changed);
    connect(&m_with.session, &RecordingSessionService::sessionEnded, this, &CaptureController::sessionEnded);
    connect(&m_with.session, &RecordingSessionService::startingChanged, this, &CaptureController::changed);
    connect(&m_with.session, &RecordingSessionService::recoverySettled, this, &CaptureController::changed);
    for (NotifierBase *n :
         std::initializer_list<NotifierBase *>{&m_with.mode, &m_with.consent, &m_with.nudgeDismissed, &m_with.locale})
        connect(n, &NotifierBase::changed, this, &CaptureController::changed);
    // The locale feeds both changed and localeChanged: the screen's refresh resets its own texts,
    // while child widgets that retranslate themselves listen to localeChanged.
    connect(&m_with.locale, &NotifierBase::changed, this, &CaptureController::localeChanged);
    connect(&m_with.autoStop, &NotifierBase::changed, this, &CaptureController::autoStopChanged);
    connect(&m_with.recordingLanguage, &NotifierBase::changed, this, &CaptureController::recordingLanguageChanged);
    connect(&m_with.whisperDownload, &NotifierBase::changed, this, &CaptureController::whisperDownloadChanged);
    // The notes notifier is held through a pointer, unlike the other collaborators, which are
    // reached directly.
    connect(m_with.notes.get(), &NotifierBase::changed, this, &CaptureController::notesChanged);
    connect(&m_with.notices, &NotifierBase::changed, this, &CaptureController::noticesChanged);
}

CaptureController::~CaptureController() = default;

const RecordingState &CaptureController::recording() const
{
    return m_with.recording.state();
}

CaptureController::View CaptureController::view() const
{
    const RecordingState &s = recording();
    // Not yet recording: a pending start or a launch recovery still being awaited both count as
    // starting. For example, starting false with recovery awaited gives starting.
    if (!s.recording)
        return s.starting || m_with.session.isAwaitingRecovery() ? View::starting : View::idle;
    return s.paused ? View::paused : View::recording;
}

TranscriptionMode CaptureController::mode() const
{
    return m_with.mode.state();
}

bool CaptureController::consentDeclined() const
{
    // Compares against an engaged false, so both nullopt (undecided) and true give false.
    return m_with.consent.state() == std::optional<bool>(false);
}

bool CaptureController::nudgeWanted() const
{
    return mode() == TranscriptionMode::whisper && !m_with.nudgeDismissed.state();
}

int CaptureController::autoStopSeconds() const
{
    return m_with.autoStop.state();
}

RecordingLanguage CaptureController::recordingLanguage() const
{
    return m_with.recordingLanguage.state();
}

WhisperDownloadStatus CaptureController::whisperDownload() const
{
    return m_with.whisperDownload.state();
}

QList<MeetingNote> CaptureController::notes() const
{
    return m_with.notes->state();
}

std::optional<QString> CaptureController::latestNoticeTitle() const
{
    // Null while the notices load or after they fail, so both cases fall through to nullopt along
    // with an empty list.
    const QList<AdminNotice> *notices = m_with.notices.state().valueOrNull();
    if (!notices || notices->isEmpty())
        return std::nullopt;
    // The list's first entry is taken as the newest.
    return notices->first().title;
}

bool CaptureController::noticesFailed() const
{
    return m_with.notices.state().hasError();
}

SettingBinding<ThemeMode> CaptureController::themeSetting() const
{
    return m_with.theme();
}

std::optional<bool> CaptureController::consentDecision() const
{
    return m_with.consent.state();
}

std::function<QCoro::Task<void>(bool accepted)> CaptureController::consentStore() const
{
    return m_with.storeConsent;
}

AuthService &CaptureController::auth() const
{
    return m_with.auth();
}

LocalLLMCollaborators CaptureController::localLLM() const
{
    return m_with.localLLM;
}

void CaptureController::setMode(TranscriptionMode mode)
{
    // No consent asked here: the start of a recording does that.
    unawaited(m_with.mode.set(mode));
}

void CaptureController::dismissNudge()
{
    unawaited(m_with.nudgeDismissed.dismiss());
}

void CaptureController::setRecordingLanguage(const RecordingLanguage &language)
{
    // Published at once, stored without waiting.
    unawaited(m_with.recordingLanguage.set(language));
}

void CaptureController::openLibrary()
{
    m_with.requestedTab.request(libraryTab);
}

void CaptureController::openSettings()
{
    m_with.requestedTab.request(settingsTab);
}

void CaptureController::downloadWhisperModel()
{
    unawaited(m_with.whisperDownload.download());
}

// The task is returned unawaited; the reference to ui travels into the session's call, so the
// caller keeps ui alive until the task ends.
QCoro::Task<RecordingSessionService::Reply> CaptureController::toggleRecording(RecordingUi &ui)
{
    return m_with.session.toggleRecording(ui);
}

void CaptureController::cancelRecording()
{
    // The session goes in as an argument so the reference is stored in the coroutine frame; a
    // lambda capture would live in the temporary lambda, which is gone once the call returns at
    // the first suspension.
    unawaited([](RecordingSessionService &session) -> QCoro::Task<void> {
        co_await session.cancelRecording();
    }(m_with.session));
}

QCoro::Task<void> CaptureController::endSession()
{
    // Awaited so this task finishes only when the session has ended.
    co_await m_with.session.endSession();
}

} // namespace norvel
