/*
 * Writes each app event as one JSON line to a per-UTC-day file, capped per day and per file. init
 * prepares crash reporting and the log folder, each on its own; event needs init to have set the
 * folder. uploadPending sends the finished days' files to the signed-in account's storage and
 * deletes them, and it drops files that are too old. deleteLogs removes every day file. Each
 * method catches and logs its own failures.
 */
#include "services/telemetry_service.h"

#include "core/utils/app_paths.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/crash_reporter.h"
#include "core/utils/formatters.h"
#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "services/cloud_auth.h"
#include "services/file_storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include <stdexcept>

namespace norvel {

namespace {

QString cut(const QString &s)
{
    // Texts of up to 256 characters stay as they are. Longer ones are shortened by textPrefix and
    // end in an ellipsis.
    if (s.size() <= TelemetryService::maxTextLength)
        return s;
    return textPrefix(s, TelemetryService::maxTextLength) + QChar(0x2026);
}

const QRegularExpression &dayFilePattern()
{
    // Built once and shared by every call. Group 1 captures the yyyy-MM-dd part of the file name.
    static const QRegularExpression pattern(QStringLiteral("^norvel-(\\d{4}-\\d{2}-\\d{2})\\.log$"));
    return pattern;
}

QString textForm(const QVariant &v)
{
    // Scalars and strings use their text form. Lists, string lists and maps become compact JSON
    // arrays or objects.
    if (v.canConvert<QString>() && v.metaType().id() != QMetaType::QVariantList
        && v.metaType().id() != QMetaType::QStringList && v.metaType().id() != QMetaType::QVariantMap)
        return v.toString();
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
}

// JSON text of one value, keeping numbers, flags and null as they are.
QByteArray jsonValue(const QVariant &v)
{
    QJsonObject wrap;
    wrap.insert(QStringLiteral("v"), QJsonValue::fromVariant(v));
    const QByteArray obj = QJsonDocument(wrap).toJson(QJsonDocument::Compact); // {"v":...}
    // Example: {"v":12} drops its first 5 characters and the closing brace, which leaves 12. A
    // string keeps its quotes and escapes.
    return obj.mid(5, obj.size() - 6);
}

QByteArray jsonString(const QString &s)
{
    return jsonValue(QVariant(s));
}

} // namespace

QString TelemetryService::utcDateKey(qint64 epochUs)
{
    // Microseconds are turned into milliseconds before the conversion, and the day is taken in
    // UTC.
    return QDateTime::fromMSecsSinceEpoch(epochUs / 1000, Qt::UTC).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString TelemetryService::isoUtc(qint64 epochUs)
{
    const qint64 ms = epochUs / 1000;
    // micros is the fraction of the second. Example: epochUs 1500000 gives .500 (3 digits), and
    // 1000123 gives .000123 (6 digits).
    const int micros = int(epochUs % 1000000);
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    QString s = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (micros % 1000 == 0)
        s += QStringLiteral(".%1").arg(micros / 1000, 3, 10, QLatin1Char('0'));
    else
        s += QStringLiteral(".%1").arg(micros, 6, 10, QLatin1Char('0'));
    return s + QLatin1Char('Z');
}

QVariantMap TelemetryService::coerce(const QVariantMap &ctx)
{
    QVariantMap out;
    for (auto it = ctx.constBegin(); it != ctx.constEnd(); ++it) {
        const QVariant &v = it.value();
        switch (v.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            // An unknown or null value becomes JSON null.
            out.insert(it.key(), QVariant::fromValue(nullptr));
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            // Numbers and bools are kept, so they stay numbers in the JSON.
            out.insert(it.key(), v);
            break;
        case QMetaType::QString:
            out.insert(it.key(), cut(v.toString()));
            break;
        default:
            // Anything else becomes text first, then is cut like a string.
            out.insert(it.key(), cut(textForm(v)));
        }
    }
    return out;
}

QCoro::Task<void> TelemetryService::init()
{
    if (m_initialised)
        co_return;
    // The flag is set before the work is done, so a failed first init is not retried by later
    // calls.
    m_initialised = true;

    try {
        const QString dir = AppPaths::appSupportDir() + QStringLiteral("/norvel_data/crashes");
        if (!QFileInfo(AppPaths::appSupportDir() + QStringLiteral("/norvel_data")).isDir()
            && !AppPaths::ensurePrivateDir(AppPaths::appSupportDir() + QStringLiteral("/norvel_data")))
            throw FileWriteException(QStringLiteral("cannot create the data folder"));
        // A crash-reporter failure is caught here on its own, and the log folder is still set up
        // below.
        if (!CrashReporter::install(dir))
            throw FileWriteException(QStringLiteral("cannot prepare the crash report folder"));
        m_crashReportingReady = true;
    } catch (const FileWriteException &e) {
        m_crashReportingReady = false;
        logLine(QStringLiteral("[Telemetry] Crashlytics init failed (continuing): ") + QString::fromUtf8(e.what()));
    }

    try {
        const QString dataDir = AppPaths::appSupportDir() + QStringLiteral("/norvel_data");
        const QString dir = dataDir + QStringLiteral("/logs");
        m_logDir = dir;
        if (!QFileInfo(dataDir).isDir() && !AppPaths::ensurePrivateDir(dataDir))
            throw FileWriteException(QStringLiteral("cannot create ") + dataDir);
        if (!AppPaths::ensurePrivateDir(dir))
            throw FileWriteException(QStringLiteral("cannot create ") + dir);
        // The day key starts the daily counter at today's UTC date.
        m_dayKey = utcDateKey(Clock::nowUs());
    } catch (const FileWriteException &e) {
        logLine(QStringLiteral("[Telemetry] log dir setup failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> TelemetryService::event(QString name, QVariantMap ctx)
{
    if (!m_initialised || m_logDir.isEmpty())
        co_return;
    try {
        const qint64 now = Clock::nowUs();
        const QString key = utcDateKey(now);
        // A new UTC day resets the counter, and the cap then applies to the new file.
        if (key != m_dayKey) {
            m_dayKey = key;
            m_eventsToday = 0;
        }
        if (m_eventsToday >= maxEventsPerDay)
            co_return;
        const QString path = m_logDir + QStringLiteral("/norvel-") + key + QStringLiteral(".log");
        QFileInfo info(path);
        // The size is checked before writing, so a file just under 262144 bytes can take one more
        // line and end up over it.
        if (info.exists() && info.size() > maxFileBytes)
            co_return;

        // Written by hand: the keys keep the order ts, ev, ctx.
        QByteArray line = "{\"ts\":" + jsonString(isoUtc(now)) + ",\"ev\":" + jsonString(name);
        if (!ctx.isEmpty())
            line
                += ",\"ctx\":" + QJsonDocument(QJsonObject::fromVariantMap(coerce(ctx))).toJson(QJsonDocument::Compact);
        line += "}\n";

        QFile f(path);
        // The owner's only, also a day file an older version made with the umask's mode.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw FileWriteException(f.errorString());
        // The permissions given to open only apply when the file is created, so an existing file
        // is tightened here.
        if (f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (f.write(line) != line.size())
            throw FileWriteException(f.errorString());
        // Only a complete write counts toward the 1000-per-day cap.
        ++m_eventsToday;
        if (m_crashReportingReady)
            CrashReporter::log(crashLogLine(name, ctx));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Telemetry] event failed: ") + name + QStringLiteral(" → ")
                + QString::fromUtf8(e.what()));
    }
}

QString TelemetryService::crashLogLine(const QString &name, const QVariantMap &ctx)
{
    if (ctx.isEmpty())
        return name;
    QStringList parts;
    for (auto it = ctx.constBegin(); it != ctx.constEnd(); ++it)
        parts.append(it.key() + QStringLiteral(": ") + textForm(it.value()));
    return name + QStringLiteral(" {") + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

void TelemetryService::setFileRemoverForTesting(std::function<bool(const QString &)> remover)
{
    m_remove = std::move(remover);
}

bool TelemetryService::removeFile(const QString &path) const
{
    // A test remover, when set, replaces the real deletion.
    return m_remove ? m_remove(path) : QFile::remove(path);
}

QCoro::Task<void> TelemetryService::uploadPending()
{
    if (m_logDir.isEmpty())
        co_return;
    const std::optional<CloudUser> user = m_auth.currentUser();
    if (!user || user->uid.isEmpty())
        co_return;
    const QString uid = user->uid;
    // Until the wipe guard has bound this device to the account (or while the keychain cannot tell),
    // the files may be another account's.
    const LifeToken::Watch alive = m_life.watch();
    const std::optional<QString> owner = co_await secureStorage().read(PrefKeys::lastSignedInUid);
    // Any stop after the await ends the upload before files are touched.
    if (!alive)
        co_return;
    // A missing stored uid also differs from the signed-in uid, so nothing is sent.
    if (owner != uid) {
        logLine(QStringLiteral("[Telemetry] upload skipped: the logs do not belong to the signed-in account"));
        co_return;
    }
    try {
        const QString todayKey = utcDateKey(Clock::nowUs());
        const QDate today = QDate::fromString(todayKey, Qt::ISODate);
        const QDir dir(m_logDir);
        if (!dir.exists())
            throw FileReadException(QStringLiteral("the log folder cannot be listed"));
        // The names sort by date, so the oldest files are handled first.
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &file : files) {
            if (!alive)
                co_return;
            const QString name = file.fileName();
            const QRegularExpressionMatch m = dayFilePattern().match(name);
            if (!m.hasMatch())
                continue;
            const QString date = m.captured(1);
            // Today's file is skipped because events may still be appended to it.
            if (date == todayKey)
                continue;
            const QDate day = QDate::fromString(date, Qt::ISODate);
            // A name can match the pattern yet hold no real date, for example
            // norvel-9999-99-99.log.
            if (!day.isValid())
                continue;
            // Example: a file 8 days before today is deleted without upload, while one 7 days back
            // is uploaded.
            if (day.daysTo(today) > 7) {
                // Each file on its own: one that cannot be deleted must not hold back the newer ones.
                if (!removeFile(file.absoluteFilePath()))
                    logLine(QStringLiteral("[Telemetry] uploadPending failed: cannot delete ") + name);
                continue;
            }
            const QString target
                = QStringLiteral("user-logs/") + uid + QLatin1Char('/') + date + QStringLiteral(".log");
            try {
                const QString local = file.absoluteFilePath();
                const QString type = QStringLiteral("application/x-ndjson");
                co_await m_files.uploadFile(local, target, type);
                if (!alive)
                    co_return;
                if (!removeFile(file.absoluteFilePath()))
                    throw FileWriteException(QStringLiteral("the uploaded file cannot be deleted"));
                logLine(QStringLiteral("[Telemetry] uploaded ") + name + QStringLiteral(" → user-logs/") + uid
                        + QLatin1Char('/'));
            } catch (const std::exception &e) {
                logLine(QStringLiteral("[Telemetry] upload failed for ") + name + QStringLiteral(" (will retry): ")
                        + QString::fromUtf8(e.what()));
            }
        }
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Telemetry] uploadPending failed: ") + QString::fromUtf8(e.what()));
    }
}

void TelemetryService::deleteLogs()
{
    // Falls back to the default folder, so a wipe before init still finds the files.
    const QString folder
        = m_logDir.isEmpty() ? AppPaths::appSupportDir() + QStringLiteral("/norvel_data/logs") : m_logDir;
    const QDir dir(folder);
    int failed = 0;
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // Only files that match the day pattern are removed; other files in the folder stay.
        if (dayFilePattern().match(file.fileName()).hasMatch() && !removeFile(file.absoluteFilePath()))
            ++failed;
    }
    if (failed > 0)
        logLine(QStringLiteral("[Telemetry] could not delete %1 log file(s)").arg(failed));
}

QCoro::Task<void> TelemetryService::bindUid(std::optional<QString> uid)
{
    if (!m_crashReportingReady)
        co_return;
    // No uid is passed on as an empty id.
    CrashReporter::setUserId(uid.value_or(QString()));
}

} // namespace norvel
