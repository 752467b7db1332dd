/*
 * Tests NoteDetailController by driving its coroutines against a scripted UI and a fixture-backed
 * container. Each test builds a Setup, which stores one note, creates a controller for that note's
 * id and installs service lambdas whose behaviour Setup's fields control. A test then runs a
 * controller action with runTask and checks the snack messages, the sheet counts, the stored note
 * and the background runner's state. The tests cover re-transcription on device and in the cloud,
 * audio file rules, translation, re-analysis, detail-level locking, deletion, sync and removal of
 * tags and languages. The QTRY_ checks poll until queued background work has written its result.
 */
#include "config/default_detail_level_notifier.h"
#include "config/detail_level_locked_notifier.h"
#include "config/note_detail_actions.h"
#include "config/processing_providers.h"
#include "config/recording_language_notifier.h"
#include "config/sync_providers.h"
#include "config/transcription_mode_notifier.h"
#include "core/utils/recording_language.h"
#include "note_detail_fixture.h"
#include "presentation/memories/note_detail_controller.h"
#include "services/ai_exceptions.h"
#include "services/m4a_encoder.h"
#include "services/wav_reader.h"
#include "services/whisper_service.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace norvel;
using namespace norvel::test;

namespace {

// Per-test state. The service lambdas capture this Setup by pointer and read its fields when they
// are called, so a test can change those fields any time before it runs the controller action.
struct Setup
{
    DetailFixture fx;
    ScriptedDetailUi ui;
    std::unique_ptr<NoteDetailController> controller;
    QString id;
    // What the on-device and cloud fakes were given.
    QStringList transcribedPaths;
    // Holds every path passed to processAudio, so a test can check whether the cloud call
    // happened.
    QStringList cloudPaths;
    // Returned by transcribeOnDevice. A whitespace-only value makes the result count as no speech.
    QString whisperText = QStringLiteral("fresh words");
    bool whisperModelMissing = false;
    // Called with the path given to transcribeOnDevice before it returns. At that point a decoded
    // temporary file still exists and can be read.
    std::function<void(const QString &wavPath)> inspectWav;
    AiResult cloudResult;
    bool cloudSignInRequired = false;
    // Runs before the sign-in check in processAudio, so a test can change the auth state in the
    // middle of the call.
    std::function<void()> beforeCloudAnswer;

    // The default transcript "old words" differs from whisperText, so a successful
    // re-transcription shows up as a change to the stored note.
    explicit Setup(MeetingNote note
                   = MeetingNote({.transcript = QStringLiteral("old words"), .title = QStringLiteral("T")}))
    {
        id = fx.addNote(std::move(note));
        // The note is added first, so the id given to the controller refers to a stored note.
        controller = std::make_unique<NoteDetailController>(noteDetailCollaborators(fx.container()), id, ui);
        NoteDetailController::Services s;
        // AI counts as configured by default. translateNeedsKeyAndSignIn swaps in a version that
        // returns false.
        s.aiConfigured = [] { return true; };
        // The path is recorded and inspectWav runs before the model-missing throw, so tests can
        // see the attempt even when it fails.
        s.transcribeOnDevice = [this](QString path, QString) -> QCoro::Task<QString> {
            transcribedPaths << path;
            if (inspectWav)
                inspectWav(path);
            if (whisperModelMissing)
                throw SpeechModelMissingException(QStringLiteral("Host not found"));
            co_return whisperText;
        };
        // Records the path, runs beforeCloudAnswer, then either throws the sign-in exception or
        // returns cloudResult.
        s.processAudio = [this](QString path, QString) -> QCoro::Task<AiResult> {
            cloudPaths << path;
            if (beforeCloudAnswer)
                beforeCloudAnswer();
            if (cloudSignInRequired)
                throw CloudAiSignInRequiredException();
            co_return cloudResult;
        };
        controller->setServices(s);
    }

    // Dereferences the fixture's optional. This works after deleteNote because the note is kept
    // with deletedAt set.
    MeetingNote stored() { return *fx.note(id); }
    void setMode(TranscriptionMode mode) { runTask(fx.container().read(transcriptionModeProvider).set(mode)); }
    // Upserts a copy of the note with localAudioPath set. It then reloads meetingNotesProvider so
    // that provider's state includes the change.
    void withAudio(const QString &path)
    {
        MeetingNote::Changes c;
        c.localAudioPath = std::optional<QString>(path);
        fx.container().read(meetingNoteRepositoryProvider).upsert(stored().copyWith(c));
        fx.container().read(meetingNotesProvider).load();
    }
    BackgroundProcessingNotifier &runner() { return fx.harness.runner(); }
};

// Writes an AAC file of the given length: 44100 Hz stereo, with both channels carrying the same
// 440 Hz sine at amplitude 6000. For 2.0 seconds that is 88200 frames in a 176400-sample
// interleaved buffer.
QString writeM4a(const QString &path, double seconds)
{
    M4aEncoder enc;
    enc.open(path, 44100, 2, 96000);
    const int frames = int(seconds * 44100);
    std::vector<qint16> pcm(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        pcm[2 * i] = pcm[2 * i + 1] = qint16(6000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    enc.write(pcm.data(), frames);
    enc.close();
    return path;
}

} // namespace

class NoteDetailControllerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A whitespace-only transcript is treated as silence. Exactly two snacks appear, the note
    // stays equal to before, nothing is queued and the busy flag is cleared.
    void onDeviceSilenceChangesNothing()
    {
        Setup s;
        s.setMode(TranscriptionMode::whisper);
        s.withAudio(s.fx.recording());
        s.whisperText = QStringLiteral("   ");
        const MeetingNote before = s.stored();
        runTask(s.controller->reTranscribe());
        QCOMPARE(s.ui.snacks, (QStringList{"Re-transcribing...", "No speech detected."}));
        QCOMPARE(s.stored(), before);
        QVERIFY(s.runner().state().isEmpty());
        QVERIFY(!s.controller->isReTranscribing());
    }

    void onDeviceTextIsWrittenAndOneAnalysisQueued()
    {
        Setup s;
        s.setMode(TranscriptionMode::whisper);
        // The recording language set here reaches the analysis by its display name, which is why
        // reAnalyzeLanguages reads "French".
        runTask(s.fx.container().read(recordingLanguageProvider).set(*recordingLanguageByCode(QStringLiteral("fr"))));
        s.withAudio(s.fx.recording());
        // The analysis hangs (under real time limits), so the second press finds it still running.
        s.runner().setTimeScaleForTesting(1000.0);
        s.fx.harness.services->onReAnalyze
            = [](QString, int, QStringList, QString, CancelToken c) -> QCoro::Task<AiResult> {
            co_await hangUntilCancelled(c);
            co_return AiResult{};
        };
        // The first run writes the transcript and queues one analysis at detail level 1. That
        // analysis never finishes on its own.
        runTask(s.controller->reTranscribe());
        QCOMPARE(s.stored().transcript(), QStringLiteral("fresh words"));
        QCOMPARE(s.ui.snacks.last(), QStringLiteral("Re-transcription complete"));
        QTRY_COMPARE(s.fx.harness.services->reAnalyzeLevels, QList<int>{1});
        QCOMPARE(s.fx.harness.services->reAnalyzeLanguages, QStringList{"French"});
        QCOMPARE(s.transcribedPaths.size(), 1);

        // The second run still replaces the transcript, but the analysis is already running, so
        // none is queued and the snack reports the running work.
        s.whisperText = QStringLiteral("fresher words");
        runTask(s.controller->reTranscribe());
        QCOMPARE(s.stored().transcript(), QStringLiteral("fresher words"));
        QCOMPARE(s.ui.snacks.last(), QStringLiteral("This note already has that work running"));
        QCOMPARE(s.runner().queueLength(), 0);
        // Cancelling lets the hanging analysis end before Setup is destroyed.
        s.runner().cancel(s.id);
    }

    // The model could not be downloaded: the message says what to do next, and the note stays as it was.
    void onDeviceModelMissingSaysWhatToDo()
    {
        Setup s;
        s.setMode(TranscriptionMode::whisper);
        s.withAudio(s.fx.recording());
        // The exception's own text is not shown. The snack replaces it with the steps the user
        // should take.
        s.whisperModelMissing = true;
        const MeetingNote before = s.stored();
        runTask(s.controller->reTranscribe());
        QCOMPARE(s.ui.snacks.last(),
                 QStringLiteral("Re-transcription failed: the Whisper model could not be downloaded. Check your "
                                "internet connection and free disk space, then tap Redo transcript again."));
        QCOMPARE(s.stored(), before);
        QVERIFY(!s.controller->isReTranscribing());
    }

    // The cloud answer "Transcription failed" is reported as a failure. An empty answer is
    // reported as no speech. In both cases the note stays unchanged.
    void cloudFallbackTranscriptIsAFailure_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("fallback text") << "Transcription failed"
                                       << "Re-transcription failed: Transcription failed";
        QTest::newRow("nothing heard") << ""
                                       << "No speech detected.";
    }
    void cloudFallbackTranscriptIsAFailure()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        Setup s;
        // Signing in first lets the cloud call go ahead, so cloudPaths gets one entry.
        s.fx.signIn();
        s.setMode(TranscriptionMode::gemini);
        s.withAudio(s.fx.recording());
        s.cloudResult.transcript = answer;
        const MeetingNote before = s.stored();
        runTask(s.controller->reTranscribe());
        QCOMPARE(s.cloudPaths.size(), 1);
        QCOMPARE(s.ui.snacks.last(), message);
        QCOMPARE(s.stored(), before);
        QVERIFY(s.runner().state().isEmpty());
    }

    // With no sign-in, the sign-in sheet opens once and processAudio is never called. Only the
    // starting snack appears, and the note is not touched.
    void cloudSignedOutAndSheetDismissed()
    {
        Setup s;
        s.setMode(TranscriptionMode::gemini);
        s.withAudio(s.fx.recording());
        const MeetingNote before = s.stored();
        runTask(s.controller->reTranscribe());
        QCOMPARE(s.ui.signInSheets, 1);
        QCOMPARE(s.ui.snacks, QStringList{"Re-transcribing..."});
        QVERIFY(s.cloudPaths.isEmpty());
        QCOMPARE(s.stored(), before);
        QVERIFY(!s.controller->isReTranscribing());
    }

    // The account signs out and the sign-in exception is thrown from inside the call. The result
    // is still one sheet and no extra snack.
    void cloudSignInRequiredDuringTheCallOpensTheSheetAgain()
    {
        Setup s;
        s.fx.signIn();
        s.setMode(TranscriptionMode::gemini);
        s.withAudio(s.fx.recording());
        // The account signs out while the call runs.
        s.cloudSignInRequired = true;
        s.beforeCloudAnswer = [&] { s.fx.auth->setState(std::nullopt); };
        const MeetingNote before = s.stored();
        runTask(s.controller->reTranscribe());
        QCOMPARE(s.ui.signInSheets, 1);
        QCOMPARE(s.ui.snacks, QStringList{"Re-transcribing..."});
        QCOMPARE(s.stored(), before);
        QVERIFY(!s.controller->isReTranscribing());
    }

    void compressedRecordingIsDecodedForTheDevice()
    {
        Setup s;
        s.setMode(TranscriptionMode::whisper);
        const QString dir = AppPaths::documentsDir();
        QDir().mkpath(dir);
        // The file is placed under documentsDir because audio outside that folder is refused, as
        // missingOrForeignAudioIsNotAvailable shows.
        const QString m4a = writeM4a(QDir(dir).filePath(QStringLiteral("recording_1700000000001.m4a")), 2.0);
        s.withAudio(m4a);
        WavAudio seen;
        s.inspectWav = [&](const QString &path) { seen = WavReader::read(path); };
        runTask(s.controller->reTranscribe());
        QCOMPARE(s.stored().transcript(), QStringLiteral("fresh words"));
        // The 2-second input should decode to mono 16000 Hz, about 32000 frames. The check allows
        // 1600 frames of slack, which is 0.1 s.
        QCOMPARE(seen.sampleRate, 16000);
        QCOMPARE(seen.channels, 1);
        QVERIFY2(std::abs(seen.frameCount() - 32000) < 1600, qPrintable(QString::number(seen.frameCount())));
        QVERIFY(s.transcribedPaths.first().endsWith(QLatin1String(".wav")));
        // The temporary .wav passed to the device is deleted after use, while the source m4a is
        // kept.
        QVERIFY(!QFile::exists(s.transcribedPaths.first())); // the decoded copy is gone
        QVERIFY(QFile::exists(m4a));
    }

    void missingOrForeignAudioIsNotAvailable()
    {
        Setup s;
        s.setMode(TranscriptionMode::whisper);
        QTemporaryDir outside;
        // The file exists but sits in a temporary folder outside documentsDir. It gets the same
        // snack as missing audio, and playableAudio rejects it.
        const QString foreign = ProcessingHarness::writeWav(outside.filePath(QStringLiteral("recording_1.wav")), 0.5);
        s.withAudio(foreign);
        runTask(s.controller->reTranscribe());
        QCOMPARE(s.ui.snacks, QStringList{"Audio file not available"});
        QVERIFY(s.transcribedPaths.isEmpty());
        QVERIFY(!NoteDetailController::playableAudio(s.stored()));
    }

    // The speechToText mode works only live, so re-transcription refuses with a hint to change
    // mode.
    void liveModeCannotReTranscribe()
    {
        Setup s;
        s.setMode(TranscriptionMode::speechToText);
        s.withAudio(s.fx.recording());
        runTask(s.controller->reTranscribe());
        QCOMPARE(s.ui.snacks.last(),
                 QStringLiteral("Live STT mode cannot re-transcribe from file. Switch to Whisper or Norveloo AI."));
    }

    // deleteAudioOnly removes the file from disk and clears localAudioPath, but keeps the
    // transcript and the note itself.
    void deleteAudioOnlyKeepsTheNote()
    {
        Setup s;
        const QString path = s.fx.recording();
        s.withAudio(path);
        const MeetingNote before = s.stored();
        runTask(s.controller->deleteAudioOnly());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!s.stored().localAudioPath());
        QCOMPARE(s.stored().transcript(), before.transcript());
        QCOMPARE(s.ui.snacks, QStringList{"Audio file deleted"});
    }

    // The language name "French" picked on the sheet maps to the stored "fr" transcript. Because
    // that version exists, the controller only switches to it and queues no work.
    void translateTranscriptOnlyToAnExistingVersionSwitches()
    {
        MeetingNote note({.transcript = QStringLiteral("hello"),
                          .transcriptsByLang = OrderedMap<QString>{{QStringLiteral("en"), QStringLiteral("hello")},
                                                                   {QStringLiteral("fr"), QStringLiteral("bonjour")}}});
        Setup s(note);
        s.fx.signIn();
        s.ui.language = QStringLiteral("French");
        s.ui.scope = TranslationScope::transcriptOnly;
        runTask(s.controller->showTranslateSheet());
        QCOMPARE(s.controller->selectedLang(), std::optional<QString>(QStringLiteral("fr")));
        QCOMPARE(s.ui.snacks, QStringList{"Translated to French"});
        QVERIFY(s.runner().state().isEmpty());
    }

    // A full-note translation is queued even though an "fr" transcript exists. The harness's
    // output for "hello" replaces "bonjour", and the new variant is marked structuredTranslated.
    void fullNoteTranslationQueuesAndWritesTheVersion()
    {
        MeetingNote note({.transcript = QStringLiteral("hello"),
                          .title = QStringLiteral("Greeting"),
                          .transcriptsByLang = OrderedMap<QString>{{QStringLiteral("fr"), QStringLiteral("bonjour")}}});
        Setup s(note);
        s.fx.signIn();
        s.ui.language = QStringLiteral("French");
        s.ui.scope = TranslationScope::fullNote;
        runTask(s.controller->showTranslateSheet());
        QCOMPARE(s.ui.snacks, QStringList{"Translating to French…"});
        QTRY_VERIFY(s.stored().variantsByLang().contains(QStringLiteral("fr")));
        QVERIFY(s.stored().variantsByLang().value(QStringLiteral("fr"))->structuredTranslated);
        QCOMPARE(*s.stored().transcriptsByLang().value(QStringLiteral("fr")), QStringLiteral("[French] hello"));
    }

    // The first translation hangs until cancelled, so the second request for another language is
    // refused while the first runs.
    void secondTranslationWhileOneRunsIsReportedAsRunning()
    {
        Setup s;
        s.fx.signIn();
        s.runner().setTimeScaleForTesting(1000.0);
        s.fx.harness.services->onTranslateTranscript = [](QString, QString, CancelToken c) -> QCoro::Task<QString> {
            co_await hangUntilCancelled(c);
            co_return QString();
        };
        s.ui.scope = TranslationScope::transcriptOnly;
        runTask(s.controller->doTranslate(QStringLiteral("Japanese")));
        runTask(s.controller->doTranslate(QStringLiteral("French")));
        QCOMPARE(s.ui.snacks, (QStringList{"Translating to Japanese…", "This note already has that work running"}));
        s.runner().cancel(s.id);
    }

    // The checks run in order: the API key first, then sign-in. With both missing, only the key
    // message appears. With the key set, the sign-in sheet opens and the language sheet never
    // does.
    void translateNeedsKeyAndSignIn()
    {
        Setup s;
        auto services = s.controller->services();
        services.aiConfigured = [] { return false; };
        s.controller->setServices(services);
        runTask(s.controller->showTranslateSheet());
        QCOMPARE(s.ui.snacks, QStringList{"Set your AI API key in Settings"});
        services.aiConfigured = [] { return true; };
        s.controller->setServices(services);
        s.ui.snacks.clear();
        runTask(s.controller->showTranslateSheet());
        QCOMPARE(s.ui.signInSheets, 1);
        QCOMPARE(s.ui.languageSheets, 0);
        QVERIFY(s.ui.snacks.isEmpty());
    }

    // The level shown in the controller, here 0, is sent to the analysis and written back as
    // generatedDetailLevel. The first recording language is reported as Auto-detect.
    void reAnalyzeUsesTheShownLevel()
    {
        Setup s;
        s.fx.signIn();
        runTask(s.fx.container().read(recordingLanguageProvider).set(recordingLanguages().first()));
        s.controller->setDetailLevel(0);
        runTask(s.controller->reAnalyze());
        QCOMPARE(s.ui.snacks.last(), QStringLiteral("Re-analyzing in Auto-detect…"));
        QTRY_COMPARE(s.fx.harness.services->reAnalyzeLevels, QList<int>{0});
        QTRY_COMPARE(s.stored().generatedDetailLevel(), 0);
    }

    // While the level is locked, each setDetailLevel also writes the default level. When unlocked
    // it does not. lockDetailLevel stores the level shown at that moment, here 2.
    void lockStoresTheDefaultLevel()
    {
        Setup s;
        auto &locked = s.fx.container().read(detailLevelLockedProvider);
        auto &level = s.fx.container().read(defaultDetailLevelProvider);
        runTask(locked.set(true));
        s.controller->setDetailLevel(0);
        QTRY_COMPARE(level.state(), 0);
        runTask(locked.set(false));
        s.controller->setDetailLevel(2);
        // Pending events are run so that any write triggered by the unlocked setDetailLevel would
        // land before the check that the default stays 0.
        QCoreApplication::processEvents();
        QCOMPARE(level.state(), 0);
        s.controller->lockDetailLevel();
        QTRY_COMPARE(level.state(), 2);
    }

    // When signed out, deleteNote moves the note to trash with no sheet, emits closeRequested once
    // and drops the controller's note. When signed in, a delete sheet opens, and with the scripted
    // UI's default answer the note is not deleted.
    void deleteSignedOutAndSignedIn()
    {
        {
            Setup s;
            QSignalSpy closed(s.controller.get(), &NoteDetailController::closeRequested);
            runTask(s.controller->deleteNote());
            QCOMPARE(s.ui.deleteSheets, 0);
            QVERIFY(s.stored().deletedAt());
            QCOMPARE(s.ui.snacks, QStringList{"Moved to trash"});
            QCOMPARE(closed.size(), 1);
            QVERIFY(!s.controller->note());
        }
        {
            Setup s;
            s.fx.signIn();
            runTask(s.controller->deleteNote());
            QCOMPARE(s.ui.deleteSheets, 1);
            QVERIFY(!s.stored().deletedAt());
            QVERIFY(!s.controller->isDeleting());
        }
    }

    void syncSaysWhatHappened()
    {
        Setup s;
        runTask(s.controller->syncToCloud());
        QCOMPARE(s.ui.snacks.last(), QStringLiteral("Sign in to sync your notes"));
        s.fx.signIn();
        // The default runs the one coordinator, which finds no cloud session behind this fixture's user.
        runTask(s.controller->syncToCloud());
        QCOMPARE(s.ui.snacks.last(), QStringLiteral("Sync failed: Sign in to sync your notes"));
        QCOMPARE(s.fx.container().read(syncStateProvider).state(), SyncState::error);
        int calls = 0;
        std::optional<QString> outcome;
        // The replaced sync action returns nullopt for success or an error string for failure.
        // calls counts only the two runs after the replacement.
        s.fx.container().read(noteDetailActionsProvider).sync = [&]() -> QCoro::Task<std::optional<QString>> {
            ++calls;
            co_return outcome;
        };
        runTask(s.controller->syncToCloud());
        QCOMPARE(s.ui.snacks.last(), QStringLiteral("Synced to cloud"));
        outcome = QStringLiteral("network down");
        runTask(s.controller->syncToCloud());
        QCOMPARE(s.ui.snacks.last(), QStringLiteral("Sync failed: network down"));
        QCOMPARE(calls, 2);
    }

    // Tag removal matches case exactly, so "A" survives removing "a". Removing the selected
    // language drops its transcript and clears the selection, but keeps the variant in
    // variantsByLang.
    void tagsAndLanguagesAreRemovedFromTheNoteItself()
    {
        MeetingNote note(
            {.transcript = QStringLiteral("t"),
             .tags = {"a", "b", "A"},
             .transcriptsByLang = OrderedMap<QString>{{QStringLiteral("en"), QStringLiteral("t")},
                                                      {QStringLiteral("ja"), QStringLiteral("テ")}},
             .variantsByLang = OrderedMap<NoteVariant>{{QStringLiteral("ja"), NoteVariant{.transcript = "テ"}}}});
        Setup s(note);
        runTask(s.controller->removeTag(QStringLiteral("a")));
        QCOMPARE(s.stored().tags(), (QStringList{"b", "A"}));
        s.controller->selectLang(QStringLiteral("ja"));
        runTask(s.controller->removeLanguage(QStringLiteral("ja")));
        QCOMPARE(s.stored().transcriptsByLang().keys(), QStringList{"en"});
        QVERIFY(s.stored().variantsByLang().contains(QStringLiteral("ja")));
        QVERIFY(!s.controller->selectedLang());
    }

    // The selected variant supplies the title, while tags fall back to the note's own. A variant
    // with structuredTranslated false is flagged as untranslated.
    void shownFieldsFollowTheSelectedVersion()
    {
        MeetingNote note(
            {.transcript = QStringLiteral("t"),
             .title = QStringLiteral("Own"),
             .tags = {"own"},
             .variantsByLang = OrderedMap<NoteVariant>{
                 {QStringLiteral("fr"),
                  NoteVariant{.transcript = "t", .title = QStringLiteral("Propre"), .structuredTranslated = false}}}});
        auto own = ShownNoteFields::of(note, std::nullopt);
        QCOMPARE(*own.title, QStringLiteral("Own"));
        QVERIFY(!own.untranslatedVariant);
        auto fr = ShownNoteFields::of(note, QStringLiteral("fr"));
        QCOMPARE(*fr.title, QStringLiteral("Propre"));
        QCOMPARE(fr.tags, QStringList{"own"});
        QVERIFY(fr.untranslatedVariant && fr.variantSelected);
        // A tab without a version shows the note's own fields.
        QVERIFY(!ShownNoteFields::of(note, QStringLiteral("en")).variantSelected);
    }
};

// Creates the application object and runs every private slot as a test. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(NoteDetailControllerTest)
#include "note_detail_controller_test.moc"
