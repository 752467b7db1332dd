#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace norvel {

// Daily event log (one JSON object a line in norvel_data/logs) and crash reporting.
class TelemetryService
{
public:
    static TelemetryService &instance();

    // Once per process; later calls return at once. Never fails.
    [[nodiscard]] QCoro::Task<void> init();
    // Callers do not wait for it; never fails.
    [[nodiscard]] QCoro::Task<void> event(QString name, QVariantMap ctx = {});
    [[nodiscard]] QCoro::Task<void> uploadPending();
    [[nodiscard]] QCoro::Task<void> bindUid(std::optional<QString> uid);

    // The context made fit for JSON: long texts cut, unknown values as text.
    static QVariantMap coerce(const QVariantMap &ctx);
    static QString utcDateKey(qint64 epochUs);
    static QString isoUtc(qint64 epochUs);

    static constexpr int maxEventsPerDay = 1000;
    static constexpr qint64 maxFileBytes = 262144;
    static constexpr int maxTextLength = 256;

    QString logDir() const { return m_logDir; }
    bool isInitialised() const { return m_initialised; }

    // Tests start over with a fresh service.
    void resetForTesting();

private:
    TelemetryService() = default;

    QString m_logDir; // empty until init has set it
    int m_eventsToday = 0;
    QString m_dayKey;
    bool m_initialised = false;
    bool m_crashReportingReady = false;
};

} // namespace norvel
