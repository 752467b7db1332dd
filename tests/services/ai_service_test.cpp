/*
 * Tests AiService end to end against a local fake HTTP server, in both of its routes: direct calls
 * to the Gemini API with a configured key, and calls through a cloud function proxy carrying the
 * signed-in user's token. init points the home folder and base addresses at a temporary directory
 * and the fake server through environment variables, reloads Deployment, and builds the service
 * over a provider container, a signed-in CloudAuth and a fixed app version; cleanup tears these
 * down in reverse order. startOp lets data-driven tests run any of the four operations by name.
 * The tests cover the consent and sign-in gates, size limits, request shapes, answer decoding,
 * error texts free of the key, broken replies and cancellation.
 */
#include "config/app_service_providers.h"
#include "core/utils/deployment.h"
#include "coro_test.h"
#include "fake_http_server.h"
#include "log_capture.h"
#include "services/ai_exceptions.h"
#include "services/ai_prompts.h"
#include "services/ai_service.h"
#include "services/app_version_service.h"
#include "services/cloud_auth.h"
#include "services/cloud_functions_client.h"
#include "services/telemetry_service.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace norvel;
using namespace norvel::test;

namespace {

// JSON written with single quotes for readability.
QString j(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

// The direct-mode key; tests check it never shows in the request address, logs, error texts or the
// files written under the temporary home.
const QString kKey = QStringLiteral("TESTKEY123");
// The routes the fake server answers: the direct model endpoint, and the proxy function under the
// /fn prefix set in init.
const QString kGeminiPath = QStringLiteral("/v1beta/models/gemini-2.5-flash:generateContent");
const QString kProxyPath = QStringLiteral("/fn/geminiProxy");
// A fixed 56-byte payload used as audio; requests are checked by decoding its base64 back to these
// bytes.
const QByteArray kAudio = QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + QByteArray(40, '\x7f');

// The first part is marked as a thought; the analysis checks only pass if the service skips it and
// reads the second part's text.
HttpResponse geminiAnswer(const QString &text, const QString &finishReason = QStringLiteral("STOP"))
{
    const QJsonObject candidate{{"content",
                                 QJsonObject{{"role", "model"},
                                             {"parts",
                                              QJsonArray{QJsonObject{{"text", "thinking..."}, {"thought", true}},
                                                         QJsonObject{{"text", text}}}}}},
                                {"finishReason", finishReason}};
    return HttpResponse::json(QJsonObject{{"candidates", QJsonArray{candidate}}});
}

// Proxy replies wrap their payload under a result key.
HttpResponse proxyAnswer(const QJsonValue &result)
{
    return HttpResponse::json(QJsonObject{{"result", result}});
}

// The answer most tests return; its transcript and participants let direct and proxy handling be
// told apart.
const QString kAnalysis = (j(
    "{'transcript':'Speaker 1: hi','title':'Sync','summary':'Short.','tags':['a','b'],'category':'standup','points':[{'type':'action','text':'Do'}],'participants':['Speaker 1']}"));

// The analysis to translate; its transcript is checked to come back unchanged from translation in
// both modes.
AiResult sourceAnalysis()
{
    AiResult r;
    r.transcript = QStringLiteral("Original transcript");
    r.title = QStringLiteral("Title");
    r.summary = QStringLiteral("Summary");
    r.tags = {QStringLiteral("x"), QStringLiteral("y")};
    r.category = QStringLiteral("lecture");
    r.points = {{QStringLiteral("decision"), QStringLiteral("Yes")}};
    r.participants = {QStringLiteral("Speaker 1")};
    return r;
}

} // namespace

class AiServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<CloudAuth> m_auth;
    std::unique_ptr<AiService> m_ai;
    QString m_wav;
    QString m_m4a;

    // Runs one operation by name and drops its value.
    // Starts one operation by name (its arguments are fixed) and drops its value.
    QCoro::Task<void> runOp(const QString &op, CancelToken cancel = {})
    {
        QCoro::Task<void> task = startOp(op, cancel);
        co_await std::move(task);
    }

    QCoro::Task<void> startOp(const QString &op, CancelToken cancel)
    {
        // Wraps each operation's typed task into a Task<void> so all four can be returned from one
        // function; an exception still propagates when it is awaited.
        auto drop = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
        if (op == QLatin1String("processAudio"))
            return drop(m_ai->processAudio(m_wav, QStringLiteral("English"), 1, cancel));
        if (op == QLatin1String("reAnalyze"))
            return drop(m_ai->reAnalyze(QStringLiteral("Some transcript"), 1, {}, QStringLiteral("English"), cancel));
        if (op == QLatin1String("translate"))
            return drop(m_ai->translate(sourceAnalysis(), QStringLiteral("German"), cancel));
        // Any name not matched above, translateTranscript included, runs the transcript
        // translation.
        return drop(m_ai->translateTranscript(QStringLiteral("Some transcript"), QStringLiteral("German"), cancel));
    }

    AppVersionService &appVersion() { return m_container->read(appVersionServiceProvider); }

    // Direct mode needs both the proxy off and a key; without configure the direct operations fail
    // as not configured.
    void useDirect()
    {
        m_ai->useProxy = false;
        m_ai->configure(kKey);
    }

    // Returns the exception text, or an empty string when the task succeeds, so failures can be
    // compared as strings.
    static QString failureOf(QCoro::Task<void> task)
    {
        try {
            runTask(std::move(task));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // Concatenates every file under the temporary home, which is where the telemetry service
    // writes, so tests can search what was recorded on disk.
    QString everythingLogged() const
    {
        QString all;
        QDirIterator it(m_home->path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeHttpServer>();
        // These must be set before Deployment::reload and before the container builds its
        // services, so that both the service and telemetry pick up the fake server and the
        // temporary home.
        qputenv("NORVEL_HOME_OVERRIDE", m_home->path().toUtf8());
        qputenv("NORVEL_GEMINI_BASE_URL", m_server->baseUrl().toUtf8());
        qputenv("NORVEL_FUNCTIONS_BASE_URL", (m_server->baseUrl() + QStringLiteral("/fn")).toUtf8());
        Deployment::reload();
        m_container = std::make_unique<ProviderContainer>();
        // Telemetry is initialized first so failure events end up in files under the temporary
        // home.
        runTask(m_container->read(telemetryServiceProvider).init());
        // A fixed version, sent by proxy requests as 1.2.3+45.
        appVersion().setPackageInfoReaderForTesting([] {
            return AppVersionService::PackageInfo{QStringLiteral("1.2.3"), QStringLiteral("45")};
        });
        m_auth = std::make_unique<CloudAuth>();
        // A session whose expiry is the largest qint64, so proxy requests carry Bearer IDTOKEN for
        // the whole test.
        m_auth->setSession(CloudUser{QStringLiteral("uid-1"), {}, {}, {}}, QStringLiteral("IDTOKEN"), QString(),
                           std::numeric_limits<qint64>::max());
        m_ai = std::make_unique<AiService>(appVersion(), m_container->read(telemetryServiceProvider), *m_auth);
        // Both gates start open; gates and blankTranscriptNeedsNothing close them per test.
        m_ai->hasConsent = true;
        m_ai->isSignedIn = true;
        m_wav = m_home->filePath(QStringLiteral("recording_1.wav"));
        m_m4a = m_home->filePath(QStringLiteral("recording_2.m4a"));
        // The same payload is written under a .wav and an .m4a name; the mime type sent follows
        // the file's extension.
        for (const QString &p : {m_wav, m_m4a}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kAudio);
        }
    }

    void cleanup()
    {
        // Reverse order of construction: the service holds references into auth and
        // container-owned objects, so it is destroyed first.
        m_ai.reset();
        m_auth.reset();
        m_container.reset();
        m_server.reset();
        m_home.reset();
        // Only the home override is unset; the address variables are overwritten by the next init.
        qunsetenv("NORVEL_HOME_OVERRIDE");
    }

    // Consent and sign-in are checked first, in both modes: nothing is logged or sent.
    void gates_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<bool>("backendUser");
        QTest::addColumn<bool>("flagSignedIn");
        QTest::addColumn<QString>("error");
        // Expected texts are taken from the exception types themselves, so the rows follow any
        // change in their wording.
        const QString consent = CloudAiConsentDeniedException().message();
        const QString signIn = CloudAiSignInRequiredException().message();
        for (const char *op : {"processAudio", "reAnalyze", "translate", "translateTranscript"}) {
            for (bool proxy : {false, true}) {
                const QByteArray tag = QByteArray(op) + (proxy ? " proxy" : " direct");
                // Consent is checked before sign-in: even when signed out, a row without consent
                // expects the consent error.
                QTest::newRow(tag + " no consent") << op << proxy << false << true << true << consent;
                QTest::newRow(tag + " no consent, signed out") << op << proxy << false << false << false << consent;
                // Sign-in fails when either the backend session is gone or the isSignedIn flag is
                // off.
                QTest::newRow(tag + " no user") << op << proxy << true << false << true << signIn;
                QTest::newRow(tag + " flag signed out") << op << proxy << true << true << false << signIn;
            }
        }
    }

    void gates()
    {
        QFETCH(QString, op);
        QFETCH(bool, proxy);
        QFETCH(bool, consent);
        QFETCH(bool, backendUser);
        QFETCH(bool, flagSignedIn);
        QFETCH(QString, error);
        useDirect();
        m_ai->useProxy = proxy;
        m_ai->hasConsent = consent;
        m_ai->isSignedIn = flagSignedIn;
        if (!backendUser)
            m_auth->signOut();
        // Every request would get an answer, so a request count of zero proves the gate stopped it
        // rather than a missing route.
        m_server->setFallback([](const HttpRequest &) { return HttpResponse::json(QJsonObject{}); });
        LogCapture cap;
        QCOMPARE(failureOf(runOp(op)), error);
        // Gives any stray request time to reach the server before counting.
        QTest::qWait(20);
        QCOMPARE(m_server->requestCount(), 0);
        // A refused call must log nothing at all.
        QCOMPARE(cap.lines(), QStringList());
    }

    void blankTranscriptNeedsNothing()
    {
        m_ai->hasConsent = false;
        m_ai->isSignedIn = false;
        m_auth->signOut();
        // A blank transcript returns an empty string before any gate: consent, sign-in flag and
        // session are all off here, and no request is made.
        QCOMPARE(runTask(m_ai->translateTranscript(QStringLiteral(" \n\t "), QStringLiteral("German"))), QString());
        QCOMPARE(m_server->requestCount(), 0);
    }

    void isConfigured()
    {
        // Direct mode without a key is unconfigured, while proxy mode needs no key.
        QVERIFY(!m_ai->isConfigured());
        m_ai->useProxy = true;
        QVERIFY(m_ai->isConfigured());
        m_ai->useProxy = false;
        LogCapture cap;
        m_ai->configure(kKey);
        QVERIFY(m_ai->isConfigured());
        // The configure log names the model but never contains the key.
        QCOMPARE(cap.lines(), QStringList{"[AiService] Configured with Gemini 2.5 Flash"});
        QVERIFY(!cap.lines().join(QString()).contains(kKey));
    }

    void directNotConfigured_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("error");
        // The audio and re-analysis messages add a hint about setting a key; the two translations
        // use the short text.
        QTest::newRow("processAudio") << "processAudio"
                                      << "AI service not configured. Please set your AI API key in Settings.";
        QTest::newRow("reAnalyze") << "reAnalyze"
                                   << "AI service not configured. Please set your AI API key in Settings.";
        QTest::newRow("translate") << "translate"
                                   << "AI service not configured.";
        QTest::newRow("translateTranscript") << "translateTranscript"
                                             << "AI service not configured.";
    }

    void directNotConfigured()
    {
        QFETCH(QString, op);
        QFETCH(QString, error);
        QCOMPARE(failureOf(runOp(op)), error);
        QCOMPARE(m_server->requestCount(), 0);
    }

    void missingAudioFile()
    {
        useDirect();
        const QString path = m_home->filePath(QStringLiteral("gone.wav"));
        // An immediately invoked coroutine drops the AiResult so failureOf, which takes a
        // Task<void>, can run processAudio with a chosen path.
        QCOMPARE(failureOf([](QCoro::Task<AiResult> t) -> QCoro::Task<void> {
                     co_await std::move(t);
                 }(m_ai->processAudio(path, QStringLiteral("English")))),
                 QStringLiteral("Audio file not found: ") + path);
        QCOMPARE(m_server->requestCount(), 0);
    }

    // Audio whose request would pass the service's limit is refused before anything is sent, in both
    // modes; audio just under it still goes.
    void oversizedAudioIsRefusedBeforeSending_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("refused");
        // The largest payload whose request fits: the bytes left after the overhead, times 3/4
        // because base64 turns every 3 bytes into 4 characters; with 4,000 bytes left, 4000 / 4 *
        // 3 = 3,000 bytes of audio.
        const qint64 largest = (AiService::maxRequestBytes - AiService::requestOverheadBytes) / 4 * 3;
        QTest::newRow("direct, 16 MB") << false << qint64(16'000'000) << true;
        // The proxy route refuses oversized audio before sending too.
        QTest::newRow("proxy, 16 MB") << true << qint64(16'000'000) << true;
        QTest::newRow("direct, one byte too many") << false << largest + 1 << true;
        QTest::newRow("direct, largest that fits") << false << largest << false;
    }
    void oversizedAudioIsRefusedBeforeSending()
    {
        QFETCH(bool, proxy);
        QFETCH(qint64, bytes);
        QFETCH(bool, refused);
        if (proxy)
            m_ai->useProxy = true;
        else
            useDirect();
        const QString path = m_home->filePath(QStringLiteral("recording_big.m4a"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Sets the file to the exact size wanted; its content does not matter for the size check.
        QVERIFY(f.resize(bytes));
        f.close();
        // Keeps the table consistent: a row expected to go through must also fit by
        // requestBytesFor's estimate.
        QVERIFY(AiService::requestBytesFor(bytes) <= AiService::maxRequestBytes || refused);
        // A 500 reply makes an allowed request fail after sending, so refused and sent cases
        // differ by error text and request count.
        m_server->setFallback([](const HttpRequest &) { return HttpResponse::json(QJsonObject{}, 500); });
        const QString error = failureOf([](QCoro::Task<AiResult> t) -> QCoro::Task<void> {
            co_await std::move(t);
        }(m_ai->processAudio(path, QStringLiteral("English"))));
        if (refused) {
            QVERIFY2(error.startsWith(QStringLiteral("Audio too large for one AI request: ")), qPrintable(error));
            QVERIFY(error.endsWith(QStringLiteral("the service accepts at most 20 MB")));
            QCOMPARE(m_server->requestCount(), 0);
        } else {
            QVERIFY(!error.startsWith(QStringLiteral("Audio too large")));
            QCOMPARE(m_server->requestCount(), 1);
            // The body really sent stays within the limit, checking the estimate against the
            // actual request.
            QVERIFY(m_server->lastRequest().body.size() <= AiService::maxRequestBytes);
        }
    }

    void directProcessAudio_data()
    {
        QTest::addColumn<bool>("wav");
        QTest::addColumn<QString>("mime");
        QTest::newRow("wav") << true << "audio/wav";
        QTest::newRow("m4a") << false << "audio/mp4";
    }

    void directProcessAudio()
    {
        QFETCH(bool, wav);
        QFETCH(QString, mime);
        useDirect();
        m_server->route("POST", kGeminiPath, [](const HttpRequest &) { return geminiAnswer(kAnalysis); });
        const QString path = wav ? m_wav : m_m4a;
        LogCapture cap;
        // Japanese at level 0, so the prompt compared below is the essential one.
        const AiResult r = runTask(m_ai->processAudio(path, QStringLiteral("Japanese"), 0));

        QCOMPARE(m_server->requestCount(), 1);
        const HttpRequest req = m_server->lastRequest();
        QCOMPARE(req.target, kGeminiPath); // the key never goes into the address
        QCOMPARE(req.header("x-goog-api-key"), kKey.toUtf8());
        QVERIFY(req.header("content-type").startsWith("application/json"));
        // No bearer token goes out in direct mode; the key header is the only credential.
        QVERIFY(req.header("authorization").isEmpty());
        const QJsonObject body = req.json();
        const QJsonArray contents = body["contents"].toArray();
        QCOMPARE(contents.size(), 1);
        QCOMPARE(contents[0]["role"].toString(), QStringLiteral("user"));
        const QJsonArray parts = contents[0]["parts"].toArray();
        QCOMPARE(parts.size(), 2);
        // The prompt part comes first and the audio part second.
        QCOMPARE(parts[0]["text"].toString(), AiPrompts::audioAnalysis(QStringLiteral("Japanese"), 0));
        QCOMPARE(parts[1]["inlineData"]["mimeType"].toString(), mime);
        QCOMPARE(QByteArray::fromBase64(parts[1]["inlineData"]["data"].toString().toLatin1()), kAudio);
        const QJsonObject config = body["generationConfig"].toObject();
        QCOMPARE(config["temperature"].toDouble(), 0.3);
        QCOMPARE(config["maxOutputTokens"].toInt(), 16384);
        QCOMPARE(config["responseMimeType"].toString(), QStringLiteral("application/json"));
        // Exactly three generation settings, so any added setting fails the test.
        QCOMPARE(config.size(), 3);

        QCOMPARE(r.transcript, QStringLiteral("Speaker 1: hi"));
        QCOMPARE(r.title, QStringLiteral("Sync"));
        QCOMPARE(r.participants, QStringList{"Speaker 1"});
        // Direct results are tagged byo.
        QCOMPARE(r.tier, std::optional<QString>(QStringLiteral("byo")));
        QCOMPARE(cap.lines().value(0),
                 QStringLiteral("[AiService] Processing audio: ") + path + " (" + QString::number(kAudio.size())
                     + " bytes), lang=Japanese");
        // The response log shows the first 200 characters of the answer followed by an ellipsis.
        QCOMPARE(cap.lines().value(1), QStringLiteral("[AiService] Response received: ") + kAnalysis.left(200) + "...");
    }

    void directReAnalyzeAndTranslate()
    {
        useDirect();
        QList<QJsonObject> bodies;
        m_server->route("POST", kGeminiPath, [&](const HttpRequest &req) {
            bodies << req.json();
            return geminiAnswer(kAnalysis);
        });
        LogCapture cap;
        const QStringList tags{QStringLiteral("q3"), QStringLiteral("hiring")};
        const AiResult re = runTask(m_ai->reAnalyze(QStringLiteral("given"), 2, tags, QStringLiteral("French")));
        // Re-analysis sends only the prompt part, with no audio.
        QCOMPARE(bodies.last()["contents"][0]["parts"].toArray().size(), 1);
        QCOMPARE(bodies.last()["contents"][0]["parts"][0]["text"].toString(),
                 AiPrompts::transcriptAnalysis(QStringLiteral("French"), 2, tags, QStringLiteral("given")));
        QCOMPARE(re.transcript, QStringLiteral("Speaker 1: hi")); // the answer's transcript wins in direct mode
        QCOMPARE(re.participants, QStringList{"Speaker 1"});
        // 5 chars is the length of the given transcript; knownTags counts the tags passed in.
        QVERIFY(cap.contains(
            QStringLiteral("[AiService] Re-analyzing transcript (5 chars), lang=French, detail=2, knownTags=2")));

        const AiResult tr = runTask(m_ai->translate(sourceAnalysis(), QStringLiteral("German")));
        QCOMPARE(bodies.last()["contents"][0]["parts"][0]["text"].toString(),
                 AiPrompts::analysisTranslation(QStringLiteral("German"), sourceAnalysis()));
        QCOMPARE(bodies.last()["generationConfig"].toObject()["responseMimeType"].toString(),
                 QStringLiteral("application/json"));
        // The translated result keeps the source transcript even though the answer carries one.
        QCOMPARE(tr.transcript, QStringLiteral("Original transcript"));
        QCOMPARE(tr.title, QStringLiteral("Sync"));
        QCOMPARE(tr.tier, std::optional<QString>(QStringLiteral("byo")));
        QVERIFY(cap.contains(QStringLiteral("[AiService] Translating to German")));
    }

    void directTranscriptTranslation_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // A plain answer is trimmed at both ends and returned as is.
        QTest::newRow("plain") << "  Hallo zusammen.\n[00:30] Weiter.  "
                               << "Hallo zusammen.\n[00:30] Weiter.";
        // A JSON array is turned into lines: speaker: text when both are present, text alone,
        // plain strings as they are; entries with only a speaker and non-string entries are
        // dropped, leaving 3 lines here.
        QTest::newRow("json lines") << j(
            "[{'speaker':'Speaker 1','text':'Hallo'},{'text':'Nur Text'},{'speaker':'S'},'Zeile',5]")
                                    << "Speaker 1: Hallo\nNur Text\nZeile";
        // A JSON string answer is unquoted and unescaped, turning \n into a line break.
        QTest::newRow("json string") << j("'Hallo \\\"Welt\\\"\\nZweite'") << "Hallo \"Welt\"\nZweite";
        // A JSON object is not unwrapped and comes back verbatim.
        QTest::newRow("json object stays") << j("{'text':'x'}") << j("{'text':'x'}");
        // A fenced block loses its fence lines along with the language tag.
        QTest::newRow("fenced") << "```text\nHallo\nWelt\n```"
                                << "Hallo\nWelt";
        // Text that fails to parse as JSON is returned unchanged.
        QTest::newRow("broken json stays") << "[not json"
                                           << "[not json";
    }

    void directTranscriptTranslation()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        useDirect();
        m_server->route("POST", kGeminiPath, [&](const HttpRequest &) { return geminiAnswer(answer); });
        LogCapture cap;
        QCOMPARE(runTask(m_ai->translateTranscript(QStringLiteral("Hello all."), QStringLiteral("German"))), expected);
        const QJsonObject body = m_server->lastRequest().json();
        QCOMPARE(body["contents"][0]["parts"][0]["text"].toString(),
                 AiPrompts::transcriptTranslation(QStringLiteral("German"), QStringLiteral("Hello all.")));
        // Plain prose is asked for: no JSON response type.
        QVERIFY(!body["generationConfig"].toObject().contains("responseMimeType"));
        // 10 chars is the length of Hello all.
        QVERIFY(cap.contains(QStringLiteral("[AiService] Translating transcript (10 chars) → German")));
        if (QTest::currentDataTag() == QByteArray("json lines"))
            QVERIFY(cap.contains(
                QStringLiteral("[AiService] translateTranscript: recovered 3 lines from JSON-leak response")));
    }

    // A reply led by a byte order mark whose texts start with U+FEFF too: the mark before the document is
    // no part of it, the ones in texts stay, in the reply and in the answer read out of it.
    void repliesKeepALeadingMark_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // U+FEFF, the character a byte order mark encodes, placed at the start of text inside the
        // answers.
        const QString mark(QChar(0xFEFF));
        const QString analysisText = QString(kAnalysis).replace("Speaker 1: hi", mark + "Speaker 1: hi");
        for (const bool proxy : {false, true}) {
            const QByteArray mode = proxy ? "proxy " : "direct ";
            const auto row
                = [&mode](const char *name) -> QTestData & { return QTest::newRow((mode + name).constData()); };
            row("analysis") << proxy << "processAudio" << analysisText << mark + "Speaker 1: hi";
            row("transcript") << proxy << "translateTranscript" << mark + "Hallo" << mark + "Hallo";
            if (!proxy) // only a direct answer is asked for plain text and unwrapped when it leaks as JSON
                row("transcript as JSON lines")
                    << proxy << "translateTranscript" << j("['") + mark + j("Hallo','Welt']") << mark + "Hallo\nWelt";
        }
    }
    void repliesKeepALeadingMark()
    {
        QFETCH(bool, proxy);
        QFETCH(QString, op);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        if (proxy)
            m_ai->useProxy = true;
        else
            useDirect();
        const auto markLed = [](HttpResponse r) {
            // The three UTF-8 bytes of U+FEFF ahead of the JSON document; decoding must drop them
            // while keeping the marks inside the strings.
            r.body.prepend("\xEF\xBB\xBF");
            return r;
        };
        m_server->route("POST", proxy ? kProxyPath : kGeminiPath, [&](const HttpRequest &) {
            return markLed(proxy ? proxyAnswer(QJsonObject{{"text", answer}}) : geminiAnswer(answer));
        });
        const QString read = op == QLatin1String("processAudio")
            ? runTask(m_ai->processAudio(m_wav, QStringLiteral("English"))).transcript
            : runTask(m_ai->translateTranscript(QStringLiteral("Hello"), QStringLiteral("German")));
        QCOMPARE(read, expected);
    }

    void directEmptyAnswers_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("error");
        // An empty text part fails with a message specific to each operation, and the exact
        // wording differs between them.
        QTest::newRow("processAudio") << "processAudio"
                                      << "Empty response from AI";
        QTest::newRow("reAnalyze") << "reAnalyze"
                                   << "Empty response from AI";
        QTest::newRow("translate") << "translate"
                                   << "Empty response";
        QTest::newRow("translateTranscript") << "translateTranscript"
                                             << "Empty translation response";
    }

    void directEmptyAnswers()
    {
        QFETCH(QString, op);
        QFETCH(QString, error);
        useDirect();
        m_server->route("POST", kGeminiPath, [](const HttpRequest &) { return geminiAnswer(QString()); });
        QCOMPARE(failureOf(runOp(op)), error);
    }

    void finishReasonIsLogged()
    {
        useDirect();
        // A reply stopped by the token limit is still parsed; the reason only shows in the log.
        m_server->route("POST", kGeminiPath,
                        [](const HttpRequest &) { return geminiAnswer(kAnalysis, QStringLiteral("MAX_TOKENS")); });
        LogCapture cap;
        runTask(runOp(QStringLiteral("reAnalyze")));
        QVERIFY(cap.contains(QStringLiteral("[AiService] finishReason: MAX_TOKENS")));
    }

    // A failing direct call leaves no trace of the key anywhere.
    void failingKeyNeverLeaks()
    {
        useDirect();
        m_server->route("POST", kGeminiPath, [](const HttpRequest &) {
            return HttpResponse::json(
                QJsonObject{{"error",
                             QJsonObject{{"code", 400},
                                         {"message", "API key not valid: TESTKEY123. Please pass a valid API key."},
                                         {"status", "INVALID_ARGUMENT"}}}},
                400);
        });
        LogCapture cap;
        const QString err = failureOf(runOp(QStringLiteral("processAudio")));
        // The key inside the provider's message is replaced by *** before it becomes the error
        // text.
        QCOMPARE(err,
                 QStringLiteral("Gemini API error 400 (INVALID_ARGUMENT): API key not valid: ***. Please pass a "
                                "valid API key."));
        QVERIFY(cap.contains(QStringLiteral("[AiService] Error: ") + err));
        QVERIFY(!cap.lines().join('\n').contains(kKey));
        const QString daily = everythingLogged();
        // The failure is recorded as a telemetry event naming the operation analyzeAudio, and the
        // recorded files hold no key.
        QVERIFY2(daily.contains(QStringLiteral("\"ev\":\"gemini_proxy_failed\"")), qPrintable(daily));
        QVERIFY(daily.contains(QStringLiteral("\"op\":\"analyzeAudio\"")));
        QVERIFY(!daily.contains(kKey));

        // The same for a transport failure, whose Qt text would carry the address.
        m_server.reset();
        cap.clear();
        // With the server gone the request fails at transport level rather than with an HTTP
        // status.
        const QString transport = failureOf(runOp(QStringLiteral("reAnalyze")));
        QVERIFY2(transport.startsWith(QStringLiteral("Gemini API request failed: ")), qPrintable(transport));
        // Neither the key nor the server's host shows in the transport error text.
        QVERIFY(!transport.contains(kKey) && !transport.contains(QStringLiteral("127.0.0.1")));
        QVERIFY(cap.contains(QStringLiteral("[AiService] Re-analyze error: ") + transport));
        QVERIFY(!cap.lines().join('\n').contains(kKey));
    }

    void proxyRequests()
    {
        m_ai->useProxy = true;
        QList<HttpRequest> seen;
        m_server->route("POST", kProxyPath, [&](const HttpRequest &req) {
            seen << req;
            const QString action = req.json()["data"].toObject()["action"].toString();
            if (action == QLatin1String("translateTranscript"))
                return proxyAnswer(QJsonObject{{"text", "Übersetzt"}, {"tier", "pro"}});
            return proxyAnswer(QJsonObject{{"text", kAnalysis}, {"tier", "pro"}});
        });

        const AiResult audio = runTask(m_ai->processAudio(m_wav, QStringLiteral("Auto-detect"), 2));
        QCOMPARE(seen.size(), 1);
        // Proxy mode authenticates with the session's ID token as a bearer instead of the key.
        QCOMPARE(seen[0].header("authorization"), QByteArray("Bearer IDTOKEN"));
        QVERIFY(seen[0].header("content-type").startsWith("application/json"));
        QJsonObject data = seen[0].json()["data"].toObject();
        // The whole data object is compared, so any added or missing field fails; only the inputs
        // and app version are sent, not a prompt.
        QCOMPARE(data,
                 (QJsonObject{{"action", "processAudio"},
                              {"audioBase64", QString::fromLatin1(kAudio.toBase64())},
                              {"audioMimeType", "audio/wav"},
                              {"language", "Auto-detect"},
                              {"appVersion", "1.2.3+45"}}));
        QCOMPARE(audio.transcript, QStringLiteral("Speaker 1: hi"));
        QCOMPARE(audio.participants, QStringList{"Speaker 1"});
        QCOMPARE(audio.tier, std::optional<QString>(QStringLiteral("pro")));

        const AiResult re
            = runTask(m_ai->reAnalyze(QStringLiteral("mine"), 0, {QStringLiteral("t1")}, QStringLiteral("English")));
        QCOMPARE(seen[1].json()["data"].toObject(),
                 (QJsonObject{{"action", "reAnalyze"},
                              {"transcript", "mine"},
                              {"language", "English"},
                              {"detailLevel", 0},
                              {"knownTags", QJsonArray{"t1"}},
                              {"appVersion", "1.2.3+45"}}));
        // In proxy re-analysis the given transcript is kept and participants come back empty,
        // unlike direct mode where the answer's transcript wins.
        QCOMPARE(re.transcript, QStringLiteral("mine"));
        QCOMPARE(re.participants, QStringList());
        QCOMPARE(re.title, QStringLiteral("Sync"));
        // Levels out of range go as the standard level.
        runTask(m_ai->reAnalyze(QStringLiteral("mine"), 7, {}, QStringLiteral("English")));
        // An empty tag list leaves knownTags out entirely instead of sending an empty array.
        QVERIFY(!seen[2].json()["data"].toObject().contains("knownTags"));
        QCOMPARE(seen[2].json()["data"].toObject()["detailLevel"].toInt(), 1);

        const AiResult tr = runTask(m_ai->translate(sourceAnalysis(), QStringLiteral("German")));
        // The source analysis goes without its participants.
        QCOMPARE(seen[3].json()["data"].toObject(),
                 (QJsonObject{{"action", "translate"},
                              {"sourceAnalysis",
                               QJsonObject{{"transcript", "Original transcript"},
                                           {"title", "Title"},
                                           {"summary", "Summary"},
                                           {"tags", QJsonArray{"x", "y"}},
                                           {"category", "lecture"},
                                           {"points", QJsonArray{QJsonObject{{"type", "decision"}, {"text", "Yes"}}}}}},
                              {"language", "German"},
                              {"appVersion", "1.2.3+45"}}));
        QCOMPARE(tr.transcript, QStringLiteral("Original transcript"));
        // Participants are not carried through proxy translation.
        QCOMPARE(tr.participants, QStringList());

        QCOMPARE(runTask(m_ai->translateTranscript(QStringLiteral("Hi"), QStringLiteral("German"))),
                 QStringLiteral("Übersetzt"));
        QCOMPARE(seen[4].json()["data"].toObject(),
                 (QJsonObject{{"action", "translateTranscript"},
                              {"transcript", "Hi"},
                              {"language", "German"},
                              {"appVersion", "1.2.3+45"}}));
    }

    void proxyWithoutAppVersion()
    {
        m_ai->useProxy = true;
        // The reader throws, standing for package info that cannot be read.
        appVersion().setPackageInfoReaderForTesting(
            []() -> AppVersionService::PackageInfo { throw std::runtime_error("no package info"); });
        m_server->route("POST", kProxyPath, [](const HttpRequest &) {
            return proxyAnswer(QJsonObject{{"text", "Hallo"}});
        });
        LogCapture cap;
        QCOMPARE(runTask(m_ai->translateTranscript(QStringLiteral("Hi"), QStringLiteral("German"))),
                 QStringLiteral("Hallo"));
        // Without a version the field is left out and the request still goes; only a log line
        // records the problem.
        QVERIFY(!m_server->lastRequest().json()["data"].toObject().contains("appVersion"));
        QVERIFY(cap.contains(QStringLiteral("[AiService] could not read app version: no package info")));
    }

    void proxyFailures_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QString signIn = CloudAiSignInRequiredException().message();
        // A 401 maps to the sign-in error whatever the body is: structured, plain text or empty.
        QTest::newRow("unauthenticated") << "reAnalyze" << 401
                                         << j("{'error':{'status':'UNAUTHENTICATED','message':'no'}}").toUtf8()
                                         << signIn;
        QTest::newRow("bare 401") << "processAudio" << 401 << QByteArray("Unauthorized") << signIn;
        QTest::newRow("transcript unauthenticated") << "translateTranscript" << 401 << QByteArray() << signIn;
        // Other structured errors become [functions/status in lower case] followed by the message.
        QTest::newRow("internal") << "translate" << 500
                                  << j("{'error':{'status':'INTERNAL','message':'boom'}}").toUtf8()
                                  << "[functions/internal] boom";
        // A body that does not parse is reported as missing its data field.
        QTest::newRow("malformed body") << "processAudio" << 200 << QByteArray("{\"result\": {\"text\"")
                                        << "[functions/internal] Response is missing data field.";
        // A result that is not an object fails with its kind named, List or String.
        QTest::newRow("list data") << "reAnalyze" << 200 << j("{'result':[1,2]}").toUtf8()
                                   << "AI service returned an unexpected shape: List";
        QTest::newRow("transcript list data") << "translateTranscript" << 200 << j("{'result':'x'}").toUtf8()
                                              << "AI service returned an unexpected shape: String";
        // A result object without text counts as an empty answer.
        QTest::newRow("empty text") << "reAnalyze" << 200 << j("{'result':{'tier':'pro'}}").toUtf8()
                                    << "Empty response from the AI service";
        QTest::newRow("empty transcript text")
            << "translateTranscript" << 200 << j("{'result':{'text':''}}").toUtf8() << "Empty translation from proxy";
        // For translate the text must decode to a JSON object; a list is named in the error.
        QTest::newRow("text not json") << "translate" << 200 << j("{'result':{'text':'[1]'}}").toUtf8()
                                       << "AI response is not a JSON object but List";
    }

    void proxyFailures()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_ai->useProxy = true;
        m_server->route("POST", kProxyPath, [&](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(body, status);
            return r;
        });
        LogCapture cap;
        QCOMPARE(failureOf(runOp(op)), error);
        // The sign-in log line appears for the 401 rows and no others.
        QCOMPARE(cap.contains(QStringLiteral("[AiService] proxy rejected: unauthenticated → prompting sign-in")),
                 status == 401);
    }

    // A reply that is cut off, not JSON, too large or endless, or that never comes, is an error in both
    // modes, reached without holding the whole reply.
    void brokenRepliesAreErrors_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error"); // part of the failure's text
        for (const bool proxy : {false, true}) {
            const char *mode = proxy ? "proxy, " : "direct, ";
            // Fault kinds: cut sends half the body, html replaces it with non-JSON, huge sends 50
            // MiB, endless streams without end and hang never answers.
            QTest::addRow("%scut body", mode) << proxy << "cut"
                                              << "before the reply was complete";
            QTest::addRow("%snot JSON", mode)
                << proxy << "html"
                << (proxy ? "Response is missing data field" : "Gemini API returned a malformed reply");
            // Both huge and endless stop at the 16 MiB cap, so the service never holds the whole
            // body.
            QTest::addRow("%s50 MiB body", mode) << proxy << "huge"
                                                 << "reply larger than 16 MiB";
            QTest::addRow("%sendless body", mode) << proxy << "endless"
                                                  << "reply larger than 16 MiB";
        }
        // The hang row runs only in direct mode, where directTimeoutMs applies.
        QTest::addRow("direct, no answer") << false << "hang"
                                           << "request timed out";
    }
    void brokenRepliesAreErrors()
    {
        QFETCH(bool, proxy);
        QFETCH(QString, fault);
        QFETCH(QString, error);
        // configure first so direct rows have a key; proxy rows then only switch the mode.
        useDirect();
        m_ai->useProxy = proxy;
        // 500 ms keeps the hang row short; the other rows get 60 s so only their own fault causes
        // the error.
        m_ai->directTimeoutMs = fault == "hang" ? 500 : 60000;
        m_server->setFallback([&](const HttpRequest &) {
            HttpResponse r = proxy ? proxyAnswer(QJsonObject{{"text", kAnalysis}}) : geminiAnswer(kAnalysis);
            if (fault == "cut") {
                // Only the first half of the body is sent before the reply ends.
                r.cutAfterBytes = r.body.size() / 2;
            } else if (fault == "html") {
                r = HttpResponse::text("<html>502 Bad Gateway</html>");
            } else if (fault == "huge") {
                r.body = QByteArray(50 * 1024 * 1024, ' ');
            } else if (fault == "endless") {
                // A 64 KiB block of spaces repeated without end.
                r.body = QByteArray(64 * 1024, ' ');
                r.endless = true;
            } else {
                r.hang = true;
            }
            return r;
        });
        const QString err = failureOf(runOp(QStringLiteral("reAnalyze")));
        QVERIFY2(err.contains(error), qPrintable(err));
    }

    // The caller's cancel aborts the request in flight in both modes.
    void cancelAbortsTheRequest_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::newRow("direct") << false;
        QTest::newRow("proxy") << true;
    }

    void cancelAbortsTheRequest()
    {
        QFETCH(bool, proxy);
        useDirect();
        m_ai->useProxy = proxy;
        m_server->setFallback([](const HttpRequest &) {
            HttpResponse r;
            r.hang = true;
            return r;
        });
        CancelToken cancel;
        // Cancels after 100 ms, while the request hangs on the server.
        QTimer::singleShot(100, [cancel] { cancel.cancel(); });
        const QString err = failureOf(runOp(QStringLiteral("translate"), cancel));
        QVERIFY(!err.isEmpty());
        // The request went out once before the cancel.
        QCOMPARE(m_server->requestCount(), 1);
        // QTRY waits until the server sees the connection dropped, showing the cancel reaches the
        // network and not only the awaiting coroutine.
        QTRY_COMPARE(m_server->abandonedCount(), 1);
    }
};

QTEST_GUILESS_MAIN(AiServiceTest)
#include "ai_service_test.moc"
