#include "config/local_llm_backend_notifier.h"
#include "core/utils/platform_channels.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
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
const QString kNotInRelease = QStringLiteral("On-device models are not available in this release");
const QString kChannel = QString::fromLatin1(channels::localLlm);
} // namespace

class LocalLLMServiceTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<LocalLLMService> m_service;
    LocalLLMService &service() { return *m_service; }

private slots:
    void init() { m_service = std::make_unique<LocalLLMService>(); }
    void cleanup() { PlatformChannels::instance().unregisterHandler(kChannel); }

    void probe_data()
    {
        QTest::addColumn<int>("handler"); // 0 none, 1 map, 2 error, 3 null reply
        QTest::addColumn<bool>("nano");
        QTest::addColumn<std::optional<QString>>("reason");
        QTest::addColumn<bool>("failureLogged");
        QTest::newRow("no handler on this host") << 0 << false << std::optional<QString>() << false;
        QTest::newRow("available") << 1 << true << std::optional<QString>("not yet") << false;
        QTest::newRow("platform error") << 2 << false << std::optional<QString>() << true;
        QTest::newRow("no reply value") << 3 << false << std::optional<QString>() << false;
    }

    void probe()
    {
        QFETCH(int, handler);
        int calls = 0;
        if (handler) {
            PlatformChannels::instance().registerHandler(
                kChannel, [&](const QString &method, const QVariant &) -> QCoro::Task<QVariant> {
                    ++calls;
                    if (method != QLatin1String("probe"))
                        throw std::runtime_error("unknown method");
                    if (handler == 2)
                        throw std::runtime_error("PlatformException(unavailable)");
                    if (handler == 3)
                        co_return QVariant();
                    co_return QVariantMap{{"geminiNano", true}, {"geminiNanoUnavailableReason", "not yet"}};
                });
        }
        LogCapture cap;
        const LocalLLMCapabilities caps = runTask(service().probe());
        QTEST(caps.geminiNano, "nano");
        QTEST(caps.geminiNanoUnavailableReason, "reason");
        QVERIFY(!caps.qwen && !caps.tinyLlama);
        QCOMPARE(caps.qwenUnavailableReason, std::optional<QString>(kNotInRelease));
        QCOMPARE(caps.tinyLlamaUnavailableReason, std::optional<QString>(kNotInRelease));
        QTEST(cap.contains(QStringLiteral("[LocalLLM] probe failed: PlatformException(unavailable)")), "failureLogged");
        QVERIFY(cap.contains(QStringLiteral("[LocalLLM] capabilities: nano=") + (caps.geminiNano ? "true" : "false")
                             + ", qwen=false, tinyLlama=false"));
        // Asked once per process.
        QCOMPARE(runTask(service().probe()), caps);
        QCOMPARE(calls, handler ? 1 : 0);
        QCOMPARE(service().resolveAuto(), LocalLLMBackend::cloud);
    }

    void badShapeReachesTheCallerAndKeepsTheInitialValue()
    {
        PlatformChannels::instance().registerHandler(
            kChannel, [](const QString &, const QVariant &) -> QCoro::Task<QVariant> { co_return QVariantList{true}; });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(service().probe()));
        QCOMPARE(runTask(service().probe()), LocalLLMCapabilities{});
    }

    void secondProbeWhileWaitingAnswersTheInitialValue()
    {
        PlatformChannels::instance().registerHandler(kChannel,
                                                     [](const QString &, const QVariant &) -> QCoro::Task<QVariant> {
                                                         QTimer timer;
                                                         timer.start(100);
                                                         co_await timer;
                                                         co_return QVariantMap{{"geminiNano", true}};
                                                     });
        auto first = service().probe();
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
        runTask(n.set(LocalLLMBackend::cloud));
        QCOMPARE(n.state(), LocalLLMBackend::cloud);
        QCOMPARE(store.store->entries.value(PrefKeys::localLlmBackend), QStringLiteral("cloud"));
    }
};

Q_DECLARE_METATYPE(norvel::LocalLLMBackend)
QTEST_GUILESS_MAIN(LocalLLMServiceTest)
#include "local_llm_service_test.moc"
