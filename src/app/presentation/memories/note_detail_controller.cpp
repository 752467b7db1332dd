/*
 * Holds the note detail screen's state and runs its asynchronous flows. Each flow reads the note
 * again through note(), which scans the live note list for m_noteId. It asks the user through
 * NoteDetailUi when it needs an answer, then writes changes through the notes notifier or queues
 * work on the processing queue. Screen-only state (detail level, expanded groups, selected
 * language, busy flags, audio size) lives here, and every change emits stateChanged. Flows that
 * await hold a QPointer guard and stop if the controller was destroyed meanwhile, since the screen
 * can close while a sheet is open.
 */
#include "presentation/memories/note_detail_controller.h"

#include "config/auth_providers.h"
#include "config/default_detail_level_notifier.h"
#include "config/detail_level_locked_notifier.h"
#include "config/note_detail_actions.h"
#include "config/playback_speed_notifier.h"
#include "config/processing_providers.h"
#include "config/recent_tag_vocabulary_notifier.h"
#include "config/recording_language_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/utils/app_paths.h"
#include "core/utils/log.h"
#include "core/utils/recording_file.h"
#include "core/utils/recording_language.h"
#include "core/utils/unawaited.h"
#include "services/ai_exceptions.h"
#include "services/ai_service.h"
#include "services/audio_decoder.h"
#include "services/audio_player.h"
#include "services/re_analyze_job.h"
#include "services/translate_job.h"
#include "services/whisper_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

namespace norvel {

namespace {

// Prefix for this screen's log lines; also handed to RecordingFile::remove.
const QString kTag = QStringLiteral("[NoteDetail] ");

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Empty unless the note is processing, so a stage left over from finished or failed work marks no
// button busy.
QString stageLower(const MeetingNote &note)
{
    return note.processing() ? note.processingStage().value_or(QString()).toLower() : QString();
}

// Removes a file when it goes out of scope (the temporary WAV of a re-transcription).
struct TempFile
{
    QString path;
    ~TempFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

} // namespace

NoteDetailController::NoteDetailController(NoteDetailCollaborators with, QString noteId, NoteDetailUi &ui,
                                           QObject *parent)
    : QObject(parent), m_with(std::move(with)), m_noteId(std::move(noteId)), m_ui(ui)
{
    // Forwarded as the controller's own signals, so the screen connects to this one object only.
    connect(&m_with.notes(), &NotifierBase::changed, this, &NoteDetailController::notesChanged);
    connect(&m_with.locale(), &NotifierBase::changed, this, &NoteDetailController::languageChanged);
    connect(&m_with.playbackSpeed(), &NotifierBase::changed, this, &NoteDetailController::playbackSpeedChanged);
    connect(&m_with.detailLevelLocked(), &NotifierBase::changed, this, &NoteDetailController::detailLevelLockedChanged);
}

bool NoteDetailController::detailLevelLocked() const
{
    return m_with.detailLevelLocked().state();
}

void NoteDetailController::setDetailLevelLocked(bool on)
{
    // When locking, the current level is stored as the default at once; unlocking leaves the
    // stored default as it is.
    unawaited(m_with.detailLevelLocked().set(on));
    if (on)
        lockDetailLevel();
}

std::unique_ptr<AudioPlayer> NoteDetailController::makeAudioPlayer() const
{
    return m_with.makeAudioPlayer();
}

double NoteDetailController::playbackSpeed() const
{
    return m_with.playbackSpeed().state();
}

QCoro::Task<void> NoteDetailController::cyclePlaybackSpeed()
{
    return m_with.playbackSpeed().cycle();
}

ShareService &NoteDetailController::shareService() const
{
    return m_with.share();
}

AuthService &NoteDetailController::authService() const
{
    return m_with.auth();
}

// A linear scan of the live list on each call. Gives nullopt while the list has no value yet or
// once the note is gone, and the screen shows that as not found.
std::optional<MeetingNote> NoteDetailController::note() const
{
    const auto &state = m_with.notes().state();
    if (!state.hasValue())
        return std::nullopt;
    for (const MeetingNote &n : state.value()) {
        if (n.id() == m_noteId)
            return n;
    }
    return std::nullopt;
}

void NoteDetailController::setFlag(bool &flag, bool value)
{
    // Emits only on a real change, so setting the same value again does not redraw the screen.
    if (flag == value)
        return;
    flag = value;
    Q_EMIT stateChanged();
}

void NoteDetailController::setDetailLevel(int level)
{
    // Out-of-range levels are pinned: 5 becomes 2 and -1 becomes 0. While the level is locked,
    // each choice also becomes the stored default.
    m_detailLevel = std::clamp(level, 0, 2);
    Q_EMIT stateChanged();
    if (m_with.detailLevelLocked().state())
        unawaited(m_with.defaultDetailLevel().set(m_detailLevel));
}

void NoteDetailController::lockDetailLevel()
{
    unawaited(m_with.defaultDetailLevel().set(m_detailLevel));
}

void NoteDetailController::toggleGroup(const QString &type)
{
    // QSet::remove reports whether the type was present, so one call either collapses an open
    // group or, when it was absent, opens it.
    if (!m_expandedGroups.remove(type))
        m_expandedGroups.insert(type);
    Q_EMIT stateChanged();
}

void NoteDetailController::selectLang(const std::optional<QString> &code)
{
    m_selectedLang = code;
    Q_EMIT stateChanged();
}

QString NoteDetailController::activeTranscript(const MeetingNote &note) const
{
    // A selected language whose transcript is missing or empty falls back to the note's main
    // transcript.
    if (m_selectedLang) {
        const QString *t = note.transcriptsByLang().value(*m_selectedLang);
        if (t && !t->isEmpty())
            return *t;
    }
    return note.transcript();
}

std::optional<QString> NoteDetailController::playableAudio(const MeetingNote &note)
{
    const auto &path = note.localAudioPath();
    // A path that RecordingFile::isRecording rejects counts as no recording, which hides the audio
    // block.
    if (!path || !RecordingFile::isRecording(*path))
        return std::nullopt;
    return path;
}

bool NoteDetailController::reAnalyzeBusy(const MeetingNote &note)
{
    // Substring match on the lowered stage: a stage such as "Analyzing" becomes "analyzing", which
    // contains "analy".
    return stageLower(note).contains(QLatin1String("analy"));
}

bool NoteDetailController::translateBusy(const MeetingNote &note)
{
    return stageLower(note).contains(QLatin1String("translat"));
}

bool NoteDetailController::signedIn() const
{
    return m_with.signedIn().state();
}

QCoro::Task<void> NoteDetailController::write(QString id, MeetingNote::Changes changes)
{
    auto &notes = m_with.notes();
    co_await notes.updateNote(std::move(id), std::move(changes));
}

QCoro::Task<void> NoteDetailController::toggleStar()
{
    auto &notes = m_with.notes();
    QString id = m_noteId;
    co_await notes.toggleStar(id);
}

QCoro::Task<void> NoteDetailController::deleteNote()
{
    const auto n = note();
    // A second tap while a delete runs, a missing note or a note without id does nothing.
    if (m_isDeleting || !n || !n->id())
        co_return;
    QPointer<NoteDetailController> guard(this);
    bool fromCloud = false;
    if (signedIn()) {
        // Asked only when signed in. A dismissed sheet (nullopt) cancels the delete; true also
        // removes the note from the cloud. Signed out, the delete stays local.
        const std::optional<bool> answer = co_await m_ui.askDeleteScope();
        if (!guard || !answer)
            co_return;
        fromCloud = *answer;
    }
    setFlag(m_isDeleting, true);
    auto &notes = m_with.notes();
    QString id = *n->id();
    co_await notes.deleteNote(id, fromCloud);
    if (!guard)
        co_return;
    m_ui.showSnack(AppTr::t(QStringLiteral("movedToTrash")));
    Q_EMIT closeRequested();
}

QCoro::Task<void> NoteDetailController::removeTag(QString tag)
{
    const auto n = note();
    if (!n || !n->id())
        co_return;
    QStringList tags = n->tags();
    // removeAll drops every copy of the tag, so duplicates go together.
    tags.removeAll(tag);
    MeetingNote::Changes changes;
    changes.tags = tags;
    QString id = *n->id();
    co_await write(id, changes);
}

QCoro::Task<void> NoteDetailController::removeLanguage(QString code)
{
    const auto n = note();
    if (!n || !n->id())
        co_return;
    QPointer<NoteDetailController> guard(this);
    OrderedMap<QString> langs = n->transcriptsByLang();
    langs.remove(code);
    MeetingNote::Changes changes;
    changes.transcriptsByLang = langs;
    QString id = *n->id();
    co_await write(id, changes);
    // Clears the selection only if it still points at the removed language, so the screen does not
    // keep showing a variant the note no longer has.
    if (guard && m_selectedLang == code)
        selectLang(std::nullopt);
}

QString NoteDetailController::keepBoth(const QString &mine, const QString &stored)
{
    if (stored.trimmed().isEmpty())
        return mine;
    if (mine.trimmed().isEmpty())
        return stored;
    // Example: mine "A" and stored "B" give "A", a blank line, the rule, the translated separator,
    // the rule, a blank line, then "B". A blank side returns the other text unchanged.
    const QString rule = QStringLiteral("———");
    return mine + QStringLiteral("\n\n") + rule + QLatin1Char(' ') + AppTr::t(QStringLiteral("editConflictSeparator"))
        + QLatin1Char(' ') + rule + QStringLiteral("\n\n") + stored;
}

QCoro::Task<NoteDetailController::SaveOutcome> NoteDetailController::saveTranscript(QString text, QString base)
{
    // While a save is writing, or a conflict answer is pending, this call reports stillEditing so
    // the editor stays open.
    if (m_isSaving || m_resolvingSave)
        co_return SaveOutcome::stillEditing;
    QPointer<NoteDetailController> guard(this);
    // A note that has gone takes the write as a no-op; the editor closes as after a save.
    const auto before = note();
    // A conflict needs the stored text to differ both from the base the editor opened on and from
    // the typed text. Base "A", stored "B", typed "C" conflicts; stored "C" simply saves.
    if (before && before->transcript() != base && before->transcript() != text) {
        // Untouched text does not overwrite what came in meanwhile.
        if (text == base)
            co_return SaveOutcome::keptStored;
        // Set across the sheet so a second save cannot open another conflict question.
        m_resolvingSave = true;
        const std::optional<EditConflictChoice> choice = co_await m_ui.resolveEditConflict();
        if (!guard)
            co_return SaveOutcome::stillEditing;
        m_resolvingSave = false;
        if (!choice)
            co_return SaveOutcome::stillEditing;
        // The note as it is once the user has answered: it may have changed again meanwhile.
        const auto now = note();
        if (*choice == EditConflictChoice::takeTheirs)
            co_return SaveOutcome::keptStored;
        // keepBoth uses the note as it is after the answer; if that already equals the typed text,
        // the typed text is written alone.
        if (*choice == EditConflictChoice::keepBoth && now && now->transcript() != text)
            text = keepBoth(text, now->transcript());
    }
    setFlag(m_isSaving, true);
    MeetingNote::Changes changes;
    changes.transcript = text;
    QString id = m_noteId;
    co_await write(id, changes);
    // The flag is cleared only while the controller still exists; the outcome is saved either way.
    if (guard)
        setFlag(m_isSaving, false);
    co_return SaveOutcome::saved;
}

QCoro::Task<void> NoteDetailController::loadAudioFileSize()
{
    const auto n = note();
    if (!n || !n->localAudioPath())
        co_return;
    const QFileInfo info(*n->localAudioPath());
    // A missing or non-regular file leaves the size unset, which keeps the size label hidden.
    if (!info.isFile())
        co_return;
    m_audioFileSize = info.size();
    Q_EMIT stateChanged();
}

QCoro::Task<void> NoteDetailController::deleteAudioOnly()
{
    const auto n = note();
    // An empty stored path counts as no audio, the same as none.
    if (!n || !n->id() || n->localAudioPath().value_or(QString()).isEmpty())
        co_return;
    QPointer<NoteDetailController> guard(this);
    const bool confirmed = co_await m_ui.confirmDeleteAudio();
    if (!guard || !confirmed)
        co_return;
    // Only a recording inside the recordings folder is deleted; the path is cleared either way.
    const auto removed = RecordingFile::remove(*n->localAudioPath(), kTag);
    // Failed and Refused are only logged; the flow still clears the path and reports the deletion.
    if (removed.outcome == RecordingFile::Removal::Failed || removed.outcome == RecordingFile::Removal::Refused)
        logLine(kTag + QStringLiteral("delete-audio-only: ") + removed.error);
    MeetingNote::Changes changes;
    changes.localAudioPath = none<QString>;
    QString id = *n->id();
    co_await write(id, changes);
    if (guard)
        m_ui.showSnack(AppTr::t(QStringLiteral("audioFileDeleted")));
}

QCoro::Task<QString> NoteDetailController::transcribeOnDevice(QString audioPath, QString languageCode)
{
    // Copied to a local, so a setServices call made while this awaits does not swap the function
    // in use.
    auto transcribe = m_with.services.transcribeOnDevice;
    // Case-insensitive, so "note.WAV" also goes straight to the model.
    if (audioPath.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
        const QString text = co_await transcribe(audioPath, languageCode);
        co_return text;
    }
    // The model reads 16 kHz mono WAV only; a compressed recording is decoded into a private file first.
    const QString dir = AppPaths::tempDir();
    AppPaths::ensurePrivateDir(dir);
    // The UUID keeps concurrent re-transcriptions from sharing one file. TempFile removes the file
    // when this coroutine ends, including when decoding or transcribing throws.
    TempFile wav{QDir(dir).filePath(
        QStringLiteral("retranscribe_%1.wav").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))};
    QString wavPath = wav.path;
    co_await AudioDecoder::decodeToWav16kMonoAsync(audioPath, wavPath);
    const QString text = co_await transcribe(wavPath, languageCode);
    co_return text;
}

QCoro::Task<void> NoteDetailController::reTranscribe()
{
    const auto n = note();
    // Returns quietly for a run already going, or for a note without id or audio path.
    if (m_isReTranscribing || !n || !n->id() || !n->localAudioPath())
        co_return;
    QPointer<NoteDetailController> guard(this);
    const QString path = *n->localAudioPath();
    if (!RecordingFile::isRecording(path)) {
        m_ui.showSnack(AppTr::t(QStringLiteral("audioNotAvailable")));
        co_return;
    }
    // Mode, language, id and tags are read before the first await, so settings changed while the
    // run goes on do not apply to it.
    const TranscriptionMode mode = m_with.transcriptionMode().state();
    const RecordingLanguage language = m_with.recordingLanguage().state();
    const QString id = *n->id();
    const QStringList tags = n->tags();

    setFlag(m_isReTranscribing, true);
    m_ui.showSnack(AppTr::t(QStringLiteral("reTranscribing")));

    bool signInRequired = false;
    std::optional<QString> failure;
    bool modelMissing = false;
    try {
        QString text;
        switch (mode) {
        case TranscriptionMode::gemini: {
            // Each early exit below clears m_isReTranscribing itself, because it returns before
            // the shared reset at the end.
            if (!aiConfigured()) {
                m_ui.showSnack(AppTr::t(QStringLiteral("setGeminiApiKey")));
                setFlag(m_isReTranscribing, false);
                co_return;
            }
            const bool ok = co_await ensureCloudAiSignedIn();
            if (!guard)
                co_return;
            if (!ok) {
                setFlag(m_isReTranscribing, false);
                co_return;
            }
            auto process = m_with.services.processAudio;
            QString languageName = language.displayName;
            const AiResult result = co_await process(path, languageName);
            if (!guard)
                co_return;
            text = result.transcript.trimmed();
            // The client answers a reply without a transcript with its fallback text (or nothing for
            // silence); writing that would replace a good transcript and the analysis would follow it.
            if (text.isEmpty()) {
                m_ui.showSnack(AppTr::t(QStringLiteral("noSpeechDetected")));
                setFlag(m_isReTranscribing, false);
                co_return;
            }
            // Turning the client's fallback text into an exception sends it down the same failure
            // report as any other error.
            if (text == AiService::failedTranscript)
                throw AiException(AiService::failedTranscript);
            break;
        }
        case TranscriptionMode::whisper: {
            QString code = language.code;
            text = co_await transcribeOnDevice(path, code);
            if (!guard)
                co_return;
            text = text.trimmed();
            if (text.isEmpty()) {
                m_ui.showSnack(AppTr::t(QStringLiteral("noSpeechDetected")));
                setFlag(m_isReTranscribing, false);
                co_return;
            }
            break;
        }
        case TranscriptionMode::speechToText:
            m_ui.showSnack(AppTr::t(QStringLiteral("sttCannotReTranscribe")));
            setFlag(m_isReTranscribing, false);
            co_return;
        }

        MeetingNote::Changes changes;
        changes.transcript = text;
        co_await write(id, changes);
        if (!guard)
            co_return;
        // Queues analysis of the new text at detail level 1 with the note's own tags. A false
        // result from enqueue is reported as alreadyInProgress.
        const bool queued = m_with.processing().enqueue(ReAnalyzeJob(id, text, language.displayName, 1, tags));
        m_ui.showSnack(AppTr::t(queued ? QStringLiteral("reTranscribeComplete") : QStringLiteral("alreadyInProgress")));
    } catch (const CloudAiSignInRequiredException &) {
        signInRequired = true;
    } catch (const SpeechModelMissingException &e) {
        // The bare "download failed" leaves the user without a next step; the message says what to do.
        failure = errorText(e) + QStringLiteral(": ") + e.reason;
        modelMissing = true;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!guard)
        co_return;
    if (signInRequired) {
        // The run is not repeated after signing in; the user starts it again.
        co_await ensureCloudAiSignedIn();
        if (!guard)
            co_return;
    } else if (failure) {
        logLine(kTag + QStringLiteral("re-transcribe failed: ") + *failure);
        m_ui.showSnack(modelMissing ? AppTr::t(QStringLiteral("reTranscribeModelMissing"))
                                    : AppTr::t(QStringLiteral("reTranscribeFailed")) + QStringLiteral(": ") + *failure);
    }
    setFlag(m_isReTranscribing, false);
}

QCoro::Task<bool> NoteDetailController::ensureCloudAiSignedIn()
{
    if (signedIn())
        co_return true;
    QPointer<NoteDetailController> guard(this);
    const SignInOutcome outcome = co_await m_ui.signIn();
    // Also false when the controller was destroyed while the sign-in sheet was open.
    co_return guard &&outcome == SignInOutcome::signedIn;
}

QCoro::Task<bool> NoteDetailController::aiReady()
{
    if (!aiConfigured()) {
        m_ui.showSnack(AppTr::t(QStringLiteral("setGeminiApiKey")));
        co_return false;
    }
    QPointer<NoteDetailController> guard(this);
    const bool ok = co_await ensureCloudAiSignedIn();
    co_return guard &&ok;
}

void NoteDetailController::reportQueued(bool queued, const QString &key, const QString &languageName)
{
    m_ui.showSnack(queued ? AppTr::t(key) + QLatin1Char(' ') + languageName + QStringLiteral("…")
                          : AppTr::t(QStringLiteral("alreadyInProgress")));
}

QCoro::Task<void> NoteDetailController::reAnalyze()
{
    const auto n = note();
    if (!n || !n->id())
        co_return;
    QPointer<NoteDetailController> guard(this);
    // aiReady shows its own reason when not ready, so this only stops.
    if (!co_await aiReady() || !guard)
        co_return;
    const QString languageName = m_with.recordingLanguage().state().displayName;
    const QStringList vocabulary = m_with.tagVocabulary().state();
    // Unlike the re-transcribe path, this uses the screen's chosen detail level and the recent tag
    // vocabulary.
    const bool queued
        = m_with.processing().enqueue(ReAnalyzeJob(*n->id(), n->transcript(), languageName, m_detailLevel, vocabulary));
    reportQueued(queued, QStringLiteral("reAnalyzingIn"), languageName);
}

QCoro::Task<void> NoteDetailController::showTranslateSheet()
{
    QPointer<NoteDetailController> guard(this);
    if (!co_await aiReady() || !guard)
        co_return;
    const std::optional<QString> name = co_await m_ui.pickTranslateLanguage();
    if (!guard || !name)
        co_return;
    QString chosen = *name;
    co_await doTranslate(chosen);
}

QCoro::Task<void> NoteDetailController::doTranslate(QString languageName)
{
    // Checked before the scope sheet and again after it, since the note can be deleted while the
    // sheet is open.
    if (!note() || !note()->id())
        co_return;
    QPointer<NoteDetailController> guard(this);
    const std::optional<TranslationScope> scope = co_await m_ui.pickTranslationScope(languageName);
    if (!guard || !scope)
        co_return;
    const auto n = note();
    if (!n || !n->id())
        co_return;
    const RecordingLanguage *entry = recordingLanguageByDisplayName(languageName);
    // The code comes from the recording-language table, else from the lowered name: "French" with
    // no table entry becomes "french".
    const QString code = entry && !entry->code.isEmpty() ? entry->code : languageName.toLower();
    if (*scope == TranslationScope::transcriptOnly) {
        const QString *existing = n->transcriptsByLang().value(code);
        // A transcript-only request for a language the note already has switches the view to it
        // instead of queuing a translation.
        if (existing && !existing->isEmpty()) {
            selectLang(code);
            m_ui.showSnack(AppTr::t(QStringLiteral("translatedTo")) + QLatin1Char(' ') + languageName);
            co_return;
        }
    }
    const bool queued = m_with.processing().enqueue(
        TranslateJob(*n->id(), *n, languageName, code, *scope == TranslationScope::fullNote));
    reportQueued(queued, QStringLiteral("translatingTo"), languageName);
}

QCoro::Task<void> NoteDetailController::syncToCloud()
{
    if (!signedIn()) {
        m_ui.showSnack(AppTr::t(QStringLiteral("signInToSync")));
        co_return;
    }
    auto sync = m_with.actions().sync;
    // An empty sync action reports syncFailed with notAvailableYet instead of being called.
    if (!sync) {
        m_ui.showSnack(AppTr::t(QStringLiteral("syncFailed")) + QStringLiteral(": ")
                       + AppTr::t(QStringLiteral("notAvailableYet")));
        co_return;
    }
    QPointer<NoteDetailController> guard(this);
    const std::optional<QString> error = co_await sync();
    if (!guard)
        co_return;
    // A returned error string means failure; nullopt means the sync succeeded.
    m_ui.showSnack(error ? AppTr::t(QStringLiteral("syncFailed")) + QStringLiteral(": ") + *error
                         : AppTr::t(QStringLiteral("syncedToCloud")));
}

void NoteDetailController::cancelProcessing()
{
    // Cancels by this screen's note id, whatever work the queue holds for it.
    m_with.processing().cancel(m_noteId);
}

} // namespace norvel
