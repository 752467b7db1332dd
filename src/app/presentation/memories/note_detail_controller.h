#pragma once

#include "config/note_detail_collaborators.h"
#include "data/models/meeting_note.h"
#include "presentation/memories/note_detail_ui.h"
#include "presentation/memories/shown_note_fields.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace norvel {

class AudioPlayer;
class AuthService;
class ShareService;

// The state and the flows of the note detail screen, without widgets. The note is looked up afresh in
// the live list every time; nothing of it is kept here. The screen reaches the program's state through
// it alone and hands its widgets values.
class NoteDetailController : public QObject
{
    Q_OBJECT
public:
    // The AI work the flows call; tests swap it.
    using Services = NoteDetailServices;

    NoteDetailController(NoteDetailCollaborators with, QString noteId, NoteDetailUi &ui, QObject *parent = nullptr);

    void setServices(Services services) { m_with.services = std::move(services); }
    const Services &services() const { return m_with.services; }

    const QString &noteId() const { return m_noteId; }
    std::optional<MeetingNote> note() const;
    ShownNoteFields shown(const MeetingNote &note) const { return ShownNoteFields::of(note, m_selectedLang); }
    bool aiConfigured() const { return m_with.services.aiConfigured && m_with.services.aiConfigured(); }

    // Screen state.
    int detailLevel() const { return m_detailLevel; }
    void setDetailLevel(int level);
    const QSet<QString> &expandedGroups() const { return m_expandedGroups; }
    void toggleGroup(const QString &type);
    const std::optional<QString> &selectedLang() const { return m_selectedLang; }
    void selectLang(const std::optional<QString> &code);
    bool isDeleting() const { return m_isDeleting; }
    bool isReTranscribing() const { return m_isReTranscribing; }
    bool isSaving() const { return m_isSaving; }
    std::optional<qint64> audioFileSize() const { return m_audioFileSize; }

    // Whether the chosen detail level is kept as the default; switching it on keeps the current one.
    bool detailLevelLocked() const;
    void setDetailLevelLocked(bool on);

    // The note's player and the shared playback speed.
    std::unique_ptr<AudioPlayer> makeAudioPlayer() const;
    double playbackSpeed() const;
    [[nodiscard]] QCoro::Task<void> cyclePlaybackSpeed();

    // Where the export sheet's actions go.
    ShareService &shareService() const;
    // What the cloud-AI sign-in sheet signs in with.
    AuthService &authService() const;
    // What the AI back-end chip reads and changes.
    LocalLLMCollaborators localLLM() const { return m_with.localLLM; }

    // The transcript the reading view, search and Copy use.
    QString activeTranscript(const MeetingNote &note) const;
    // The playable recording of the note, when it has one in the recordings folder.
    static std::optional<QString> playableAudio(const MeetingNote &note);

    // Action-button looks from the note's processing stage.
    static bool reAnalyzeBusy(const MeetingNote &note);
    static bool translateBusy(const MeetingNote &note);

    // Flows.
    [[nodiscard]] QCoro::Task<void> toggleStar();
    [[nodiscard]] QCoro::Task<void> deleteNote();
    [[nodiscard]] QCoro::Task<void> removeTag(QString tag);
    [[nodiscard]] QCoro::Task<void> removeLanguage(QString code);
    // How a save of the editor's text ended: written, or left to what the note holds now (the new text
    // was taken), or not done (the user went back to the editor).
    enum class SaveOutcome { saved, keptStored, stillEditing };
    // Writes the editor's text as the note's transcript. `base` is the transcript the editor opened on:
    // when the note has changed since, the user chooses which text to keep instead of losing the other.
    [[nodiscard]] QCoro::Task<SaveOutcome> saveTranscript(QString text, QString base);
    // Both texts of a conflicting save: the typed one, then the stored one under a marked line.
    static QString keepBoth(const QString &mine, const QString &stored);
    [[nodiscard]] QCoro::Task<void> loadAudioFileSize();
    [[nodiscard]] QCoro::Task<void> deleteAudioOnly();
    [[nodiscard]] QCoro::Task<void> reTranscribe();
    [[nodiscard]] QCoro::Task<bool> ensureCloudAiSignedIn();
    [[nodiscard]] QCoro::Task<void> reAnalyze();
    [[nodiscard]] QCoro::Task<void> showTranslateSheet();
    [[nodiscard]] QCoro::Task<void> doTranslate(QString languageName);
    [[nodiscard]] QCoro::Task<void> syncToCloud();
    void cancelProcessing();
    void lockDetailLevel();

Q_SIGNALS:
    // Screen state changed; the note itself is watched through the note list.
    void stateChanged();
    // The note is gone from this screen (deleted).
    void closeRequested();
    // The live note list was republished.
    void notesChanged();
    void languageChanged();
    void playbackSpeedChanged();
    void detailLevelLockedChanged();

private:
    [[nodiscard]] QCoro::Task<void> write(QString id, MeetingNote::Changes changes);
    [[nodiscard]] QCoro::Task<QString> transcribeOnDevice(QString audioPath, QString languageCode);
    bool signedIn() const;
    // The key is set and, for the account's cloud AI, the user is signed in; says why not otherwise.
    [[nodiscard]] QCoro::Task<bool> aiReady();
    // "Translating to French…" for queued work, else that the note already has it running.
    void reportQueued(bool queued, const QString &key, const QString &languageName);
    void setFlag(bool &flag, bool value);

    NoteDetailCollaborators m_with;
    QString m_noteId;
    NoteDetailUi &m_ui;

    int m_detailLevel = 1;
    QSet<QString> m_expandedGroups{QStringLiteral("decision"), QStringLiteral("action")};
    std::optional<QString> m_selectedLang;
    bool m_isDeleting = false;
    bool m_isReTranscribing = false;
    bool m_isSaving = false;
    // A conflicting save is waiting for the user's choice.
    bool m_resolvingSave = false;
    std::optional<qint64> m_audioFileSize;
};

} // namespace norvel
