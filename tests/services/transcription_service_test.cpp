/*
 * Drives TranscriptionService against a ScriptedSpeechRecognizer that the tests use to push final
 * and partial results, status and error events by hand, and that records each listen call with its
 * options and timing. Each test opens a session with startListening, feeds events, then checks the
 * transcript signal, finalText, the text returned by stopListening and how many sessions the
 * recognizer saw. runTask finishes each coroutine before the next step, so events only arrive once
 * the session is open.
 */
#include "coro_test.h"
#include "scripted_speech_recognizer.h"
#include "services/transcription_service.h"

#include <QSignalSpy>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class TranscriptionServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void finalAndPartialResultsMakeOneTranscript()
    {
        auto rec = std::make_shared<ScriptedSpeechRecognizer>();
        TranscriptionService svc(rec);
        QSignalSpy spy(&svc, &TranscriptionService::transcript);
        runTask(svc.startListening("en_US"));
        rec->final("hello");
        rec->partial("wor");
        rec->partial("world");
        // A final result is committed with a trailing space ("hello "); each partial shows after
        // the committed text and replaces the previous partial, so "wor" becomes "world" rather
        // than both being kept.
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy[0][0].toString(), QString("hello "));
        QCOMPARE(spy[1][0].toString(), QString("hello wor"));
        QCOMPARE(spy[2][0].toString(), QString("hello world"));
        // Stopping folds the pending partial into the committed text and returns it without the
        // trailing space.
        QCOMPARE(runTask(svc.stopListening()), QString("hello world"));
        // The last dictation stays until the next start.
        QCOMPARE(svc.finalText, QString("hello world"));
    }

    void sessionOptionsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("localeId");
        QTest::addColumn<std::optional<QString>>("passed");
        // The "auto" locale is not passed on at all; any other id is passed unchanged.
        QTest::newRow("auto") << "auto" << std::optional<QString>();
        QTest::newRow("German") << "de_DE" << std::optional<QString>("de_DE");
    }
    void sessionOptionsFollowTheLanguage()
    {
        QFETCH(QString, localeId);
        QFETCH(std::optional<QString>, passed);
        auto rec = std::make_shared<ScriptedSpeechRecognizer>();
        TranscriptionService svc(rec);
        runTask(svc.startListening(localeId));
        QCOMPARE(rec->listens.size(), 1);
        const SpeechListenOptions &o = rec->listens[0];
        QCOMPARE(o.localeId, passed);
        QVERIFY(o.partialResults && !o.onDeviceOnly && !o.cancelOnError && !o.hapticFeedback && !o.autoPunctuation);
        QCOMPARE(o.listenMode, SpeechListenOptions::ListenMode::dictation);
        // These limits are the same for every locale row, so they do not follow the language.
        QCOMPARE(o.pauseForSeconds, 15);
        QCOMPARE(o.listenForSeconds, 300);
        QCOMPARE(o.sampleRate, std::nullopt);
    }

    // The recognizer ends sessions by itself; the pending partial is kept and a new session follows.
    void endOfSessionRestartsOnceAndKeepsThePartial()
    {
        auto rec = std::make_shared<ScriptedSpeechRecognizer>();
        TranscriptionService svc(rec);
        runTask(svc.startListening("en_US"));
        rec->partial("good morning");
        rec->status("done");
        rec->error("error_speech_timeout"); // the same end reported twice: one restart
        QVERIFY(svc.isRestarting());
        // The end commits the pending partial with a trailing space, as a final result would be.
        QCOMPARE(svc.finalText, QString("good morning "));
        QTRY_COMPARE(rec->listens.size(), 2);
        // Waiting well past the restart shows that the duplicated end event caused no second
        // restart.
        QTest::qWait(700);
        QCOMPARE(rec->listens.size(), 2);
        // A coarse timer may fire up to 5 % early.
        QVERIFY(rec->listenTimesMs[1] - rec->stopTimesMs[0] >= TranscriptionService::restartDelayMs * 95 / 100);
        // Results of the new session are appended to the kept text.
        rec->final("everyone");
        QCOMPARE(svc.fullTranscript(), QString("good morning everyone "));
        // Other errors neither stop nor restart.
        rec->error("error_network");
        QVERIFY(!svc.isRestarting());
        QCOMPARE(runTask(svc.stopListening()), QString("good morning everyone"));
    }

    void stopDuringTheRestartWaitEndsTheDictation()
    {
        auto rec = std::make_shared<ScriptedSpeechRecognizer>();
        TranscriptionService svc(rec);
        runTask(svc.startListening("en_US"));
        rec->final("one");
        // Stopping while the restart is still pending returns the text so far, and the pending
        // restart never opens a second session.
        rec->status("done");
        QCOMPARE(runTask(svc.stopListening()), QString("one"));
        QTest::qWait(700);
        QCOMPARE(rec->listens.size(), 1);
    }

    void unavailableRecognizerListensToNothing()
    {
        auto rec = std::make_shared<ScriptedSpeechRecognizer>();
        // An unavailable recognizer makes startListening a no-op: no session, no signal, and an
        // empty text on stop.
        rec->available = false;
        TranscriptionService svc(rec);
        QSignalSpy spy(&svc, &TranscriptionService::transcript);
        runTask(svc.startListening("en_US"));
        QVERIFY(rec->listens.isEmpty());
        QCOMPARE(runTask(svc.stopListening()), QString());
        QCOMPARE(spy.size(), 0);
        // The platform recognizer of this host is such a recognizer.
        QVERIFY(!runTask(PlatformSpeechRecognizer().initialize()));
    }

    void initialisationIsAskedOnce()
    {
        auto rec = std::make_shared<ScriptedSpeechRecognizer>();
        TranscriptionService svc(rec);
        QVERIFY(runTask(svc.initialize()));
        QVERIFY(runTask(svc.initialize()));
        runTask(svc.startListening("en_US"));
        // initialize keeps its first result; neither the second call nor startListening asks the
        // recognizer again.
        QCOMPARE(rec->initializeCalls, 1);
    }

    void aFailingSessionStartReachesTheCaller()
    {
        auto rec = std::make_shared<ScriptedSpeechRecognizer>();
        rec->failListenWith = "listen failed";
        TranscriptionService svc(rec);
        // startListening lets the failed session start through as a std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(svc.startListening("en_US")));
    }
};

QTEST_GUILESS_MAIN(TranscriptionServiceTest)
#include "transcription_service_test.moc"
