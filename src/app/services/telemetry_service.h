#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace norvel {

class CloudAuth;
class FileStorage;

// Daily event log (one JSON object a line in norvel_data/logs, days before today uploaded to the cloud
// file storage under user-logs/<uid>/) and crash reporting (CrashReporter, reports in norvel_data/crashes).
class TelemetryService
{
public:
    static TelemetryService &instance();

    // Once per process; later calls return at once. Never fails.
    [[nodiscard]] QCoro::Task<void> init();
    // Callers do not wait for it; never fails.
    [[nodiscard]] QCoro::Task<void> event(QString name, QVariantMap ctx = {});
    // Sends past days' files only to the account this device's data belongs to (the stored last uid): the
    // files were written while that account used it.
    [[nodiscard]] QCoro::Task<void> uploadPending();
    // Deletes every day's file, today's included: the local data wipe drops them with the account's other
    // data, so no later account uploads them. Never fails.
    void deleteLogs();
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

    // The crash report's log line of an event: the name, and the context as {key: value, ...} uncut.
    static QString crashLogLine(const QString &name, const QVariantMap &ctx);

    // Tests start over with a fresh service.
    void resetForTesting();
    // Tests make a file undeletable (the remover answers false).
    void setFileRemoverForTesting(std::function<bool(const QString &)> remover);
    // The account and the storage the logs go to; unset: nobody is signed in.
    void setCloud(const CloudAuth *auth, FileStorage *storage)
    {
        m_auth = auth;
        m_storage = storage;
    }

private:
    TelemetryService() = default;

    QString m_logDir; // empty until init has set it
    int m_eventsToday = 0;
    QString m_dayKey;
    bool m_initialised = false;
    bool m_crashReportingReady = false;
    std::function<bool(const QString &)> m_remove;
    const CloudAuth *m_auth = nullptr;
    FileStorage *m_storage = nullptr;

    bool removeFile(const QString &path) const;
};

} // namespace norvel
