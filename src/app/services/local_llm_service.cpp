/*
 * Maps backend enums to their stored names and back, and asks the platform once for its on-device
 * engines. probe() marks itself started before it awaits, reads the reply map for the Gemini Nano
 * flag and reason, and stores the capabilities that later calls return. Qwen and TinyLlama are
 * reported unavailable, both with the same fixed reason.
 */
#include "services/local_llm_service.h"

#include "core/utils/log.h"
#include "core/utils/platform_channels.h"

#include <QVariantMap>

namespace norvel {

QString localLlmBackendName(LocalLLMBackend backend)
{
    switch (backend) {
    case LocalLLMBackend::auto_:
        return QStringLiteral("auto");
    case LocalLLMBackend::geminiNano:
        return QStringLiteral("geminiNano");
    case LocalLLMBackend::cloud:
        return QStringLiteral("cloud");
    }
    // Reached only for a value outside the listed enumerators, which falls back to the auto name.
    return QStringLiteral("auto");
}

std::optional<LocalLLMBackend> localLlmBackendFromName(const QString &name)
{
    // Compares against the names localLlmBackendName produces, so the two stay in step; matching
    // is case-sensitive, so "Cloud" gives nothing.
    for (LocalLLMBackend b : {LocalLLMBackend::auto_, LocalLLMBackend::geminiNano, LocalLLMBackend::cloud}) {
        if (localLlmBackendName(b) == name)
            return b;
    }
    return std::nullopt;
}

QCoro::Task<LocalLLMCapabilities> LocalLLMService::probe()
{
    if (m_probeStarted) {
        const LocalLLMCapabilities stored = m_capabilities;
        co_return stored;
    }
    // A throw further down leaves m_capabilities at its defaults, and no later call asks the
    // platform again.
    m_probeStarted = true;

    bool nano = false;
    std::optional<QString> reason;
    QVariant reply;
    bool answered = false;
    // The watch turns false if this service is destroyed while the platform call is suspended, and
    // no member may be touched then.
    const LifeToken::Watch alive = m_life.watch();
    try {
        reply = co_await m_platform.probe();
        answered = true;
    } catch (const MissingPluginException &) {
        // No native side on this platform: nothing to report.
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[LocalLLM] probe failed: ") + QString::fromUtf8(e.what()));
    }
    if (!alive)
        co_return LocalLLMCapabilities{};
    // An invalid or null reply, or any failure caught above, leaves nano false and no reason.
    if (answered && reply.isValid() && !reply.isNull()) {
        if (reply.typeId() != QMetaType::QVariantMap)
            throw LocalLLMReplyFormatException("local LLM probe answered an unexpected shape");
        const QVariantMap map = reply.toMap();
        const QVariant flag = map.value(QStringLiteral("geminiNano"));
        // Only a real boolean true counts; a string "true" or a number reads as false.
        nano = flag.typeId() == QMetaType::Bool && flag.toBool();
        const QVariant why = map.value(QStringLiteral("geminiNanoUnavailableReason"));
        if (why.isValid() && !why.isNull()) {
            if (why.typeId() != QMetaType::QString)
                throw LocalLLMReplyFormatException("local LLM probe answered a reason that is not text");
            reason = why.toString();
        }
    }

    const QString notInRelease = QStringLiteral("On-device models are not available in this release");
    m_capabilities = LocalLLMCapabilities{nano, false, false, reason, notInRelease, notInRelease};
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    logLine(QStringLiteral("[LocalLLM] capabilities: nano=") + flag(m_capabilities.geminiNano)
            + QStringLiteral(", qwen=") + flag(m_capabilities.qwen) + QStringLiteral(", tinyLlama=")
            + flag(m_capabilities.tinyLlama));
    const LocalLLMCapabilities answer = m_capabilities;
    co_return answer;
}

} // namespace norvel
