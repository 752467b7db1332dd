#pragma once

#include "config/shell_collaborators.h"
#include "presentation/shared/notices/notice_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace norvel {

class AdminNoticeBanner;
class FeedbackBubble;

// The home shell without its widgets: what the banner and the bubble show and do, the shell's own state
// (tab requests, the forced update, connectivity, failed saves) and the services of the work after the
// first frame.
class ShellController : public QObject
{
    Q_OBJECT
public:
    explicit ShellController(ShellCollaborators with, QObject *parent = nullptr);

    NoticeActions noticeActions() const;
    // Shows the current notices on the banner, now and at each change of them or of the UI language.
    void bindNoticeBanner(AdminNoticeBanner *banner);
    // The bubble asks while the cadence says so, reads it again once its sheet was answered, and sends
    // what was chosen there; its "Help & FAQ" opens the site.
    void bindFeedbackBubble(FeedbackBubble *bubble);
    // Starts following the tab requests, the forced update, connectivity, the note file and the UI
    // language; each is reported through a signal.
    void watch();

    // Only a probe that answered "offline" counts; no answer yet counts as online.
    bool offline() const;
    bool forceUpdateRequired() const;
    MeetingNoteRepository &notes() const { return m_with.notes(); }
    TutorialService &tutorial() const { return m_with.tutorial(); }
    RecordingSessionService &recordingSession() const { return m_with.recordingSession(); }
    AppVersionService &appVersion() const { return m_with.appVersion(); }
    UrlLauncher &urlLauncher() const { return m_with.urlLauncher(); }
    [[nodiscard]] QCoro::Task<void> syncIfNeeded() const { return m_with.syncIfNeeded(); }
    // Creating these loads the stored AI key (which picks how the AI client is reached) and the UI language.
    void loadStoredSettings() { m_with.loadStoredSettings(); }
    void removeStaleShareTwins() { m_with.removeStaleShareTwins(); }

Q_SIGNALS:
    // A tab asked for by another part of the program.
    void tabRequested(int index);
    void forceUpdateRequiredChanged();
    void offlineChanged();
    void saveFailureChanged();
    void noteFileKeptAside(const QString &path);
    void localeChanged();

private:
    ShellCollaborators m_with;
};

} // namespace norvel
