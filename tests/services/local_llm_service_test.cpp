/*
 * Tests the local LLM service's capability probe against a fake platform, and the backend-choice
 * notifier against an in-memory secure store. init builds a new fake and a new service before each
 * test, so the fake's call count and the service's remembered answer start fresh. Probe rows set
 * the fake's reply to absent, a map, a throw or an empty value. They check the capabilities, the
 * log and that a repeat probe reuses the first answer. Other tests cover a malformed reply, a
 * probe made while one is pending, and which stored strings name a backend.
 */
#include "config/local_llm_backend_notifier.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "fake_local_llm_platform.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "services/local_llm_service.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace norvel;
using namespace norvel::test;

namespace {
// The reason expected for qwen and tinyLlama in every probe row, whatever the platform answers.
const QString kNotInRelease = QStringLiteral("On-device models are not available in this release");
} // namespace

class LocalLLMServiceTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeLocalLLMPlatform> m_platform;
    std::unique_ptr<LocalLLMService> m_service;
    LocalLLMService &service() { return *m_service; }

private slots:
    void init()
    {
        m_platform = std::make_unique<FakeLocalLLMPlatform>();
        m_service = std::make_unique<LocalLLMService>(*m_platform);
    }

    void probe_data()
    {
        QTest::addColumn<int>("handler"); // 0 none, 1 map, 2 error, 3 null reply
        QTest::addColumn<bool>("nano");
        QTest::addColumn<std::optional<QString>>("reason");
        QTest::addColumn<bool>("failureLogged");
        QTest::newRow("no handler on this host") << 0 << false << std::optional<QString>() << false;
        // The reply's reason is passed through even though nano is available.
        QTest::newRow("available") << 1 << true << std::optional<QString>("not yet") << false;
        QTest::newRow("platform error") << 2 << false << std::optional<QString>() << true;
        // An empty reply yields defaults without a failure log, unlike a throw.
        QTest::newRow("no reply value") << 3 << false << std::optional<QString>() << false;
    }

    void probe()
    {
        QFETCH(int, handler);
        if (handler) {
            m_platform->onProbe = [handler]() -> QCoro::Task<QVariant> {
                if (handler == 2)
                    throw std::runtime_error("PlatformException(unavailable)");
                if (handler == 3)
                    co_return QVariant();
                co_return QVariantMap{{"geminiNano", true}, {"geminiNanoUnavailableReason", "not yet"}};
            };
        }
        LogCapture cap;
        const LocalLLMCapabilities caps = runTask(service().probe());
        QTEST(caps.geminiNano, "nano");
        QTEST(caps.geminiNanoUnavailableReason, "reason");
        QVERIFY(!caps.qwen && !caps.tinyLlama);
        QCOMPARE(caps.qwenUnavailableReason, std::optional<QString>(kNotInRelease));
        QCOMPARE(caps.tinyLlamaUnavailableReason, std::optional<QString>(kNotInRelease));
        QTEST(cap.contains(QStringLiteral("[LocalLLM] probe failed: PlatformException(unavailable)")), "failureLogged");
        // The capabilities line is logged in every row, built from the probed nano value.
        QVERIFY(cap.contains(QStringLiteral("[LocalLLM] capabilities: nano=") + (caps.geminiNano ? "true" : "false")
                             + ", qwen=false, tinyLlama=false"));
        // Asked once per process.
        QCOMPARE(runTask(service().probe()), caps);
        // One platform call per test, even in the row with no handler set and in the failing rows.
        QCOMPARE(m_platform->calls, 1);
        // Auto resolves to cloud in every row, even where nano is available.
        QCOMPARE(service().resolveAuto(), LocalLLMBackend::cloud);
    }

    void badShapeReachesTheCallerAndKeepsTheInitialValue()
    {
        m_platform->onProbe = []() -> QCoro::Task<QVariant> { co_return QVariantList{true}; };
        QVERIFY_THROWS_EXCEPTION(LocalLLMReplyFormatException, runTask(service().probe()));
        // After the reply fails its format check, a further probe answers default-constructed
        // capabilities.
        QCOMPARE(runTask(service().probe()), LocalLLMCapabilities{});
    }

    void secondProbeWhileWaitingAnswersTheInitialValue()
    {
        m_platform->onProbe = []() -> QCoro::Task<QVariant> {
            QTimer timer;
            // The 100 ms wait keeps the first probe pending while the second one runs.
            timer.start(100);
            co_await timer;
            co_return QVariantMap{{"geminiNano", true}};
        };
        auto first = service().probe();
        // A probe made while the first is waiting gets defaults at once, not the pending answer.
        QCOMPARE(runTask(service().probe()), LocalLLMCapabilities{});
        QVERIFY(runTask(std::move(first)).geminiNano);
    }

    void backendChoice_data()
    {
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<LocalLLMBackend>("expected");
        QTest::newRow("nothing") << "" << LocalLLMBackend::auto_;
        QTest::newRow("geminiNano") << "geminiNano" << LocalLLMBackend::geminiNano;
        QTest::newRow("cloud") << "cloud" << LocalLLMBackend::cloud;
        // Names match exactly: a different case or an unknown word falls back to auto_.
        QTest::newRow("Cloud is no name") << "Cloud" << LocalLLMBackend::auto_;
        QTest::newRow("none is no name") << "none" << LocalLLMBackend::auto_;
    }

    void backendChoice()
    {
        QFETCH(QString, stored);
        MemorySecureStoreGuard store;
        if (!stored.isEmpty())
            store.store->entries.insert(PrefKeys::localLlmBackend, stored);
        LocalLLMBackendNotifier n;
        QTEST(n.state(), "expected");
        // Setting a backend updates the state and stores its name.
        runTask(n.set(LocalLLMBackend::cloud));
        QCOMPARE(n.state(), LocalLLMBackend::cloud);
        QCOMPARE(store.store->entries.value(PrefKeys::localLlmBackend), QStringLiteral("cloud"));
    }
};

// Lets the QTest columns and QTEST carry LocalLLMBackend values in a QVariant.
Q_DECLARE_METATYPE(norvel::LocalLLMBackend)
QTEST_GUILESS_MAIN(LocalLLMServiceTest)
#include "local_llm_service_test.moc"
