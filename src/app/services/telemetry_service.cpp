#include "services/telemetry_service.h"

#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "core/utils/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <stdexcept>

namespace norvel {

namespace {

QString cut(const QString &s)
{
    if (s.size() <= TelemetryService::maxTextLength)
        return s;
    return textPrefix(s, TelemetryService::maxTextLength) + QChar(0x2026);
}

QString textForm(const QVariant &v)
{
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
    return obj.mid(5, obj.size() - 6);
}

QByteArray jsonString(const QString &s)
{
    return jsonValue(QVariant(s));
}

} // namespace

TelemetryService &TelemetryService::instance()
{
    static TelemetryService service;
    return service;
}

void TelemetryService::resetForTesting()
{
    *this = TelemetryService();
}

QString TelemetryService::utcDateKey(qint64 epochUs)
{
    return QDateTime::fromMSecsSinceEpoch(epochUs / 1000, Qt::UTC).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString TelemetryService::isoUtc(qint64 epochUs)
{
    const qint64 ms = epochUs / 1000;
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
            out.insert(it.key(), QVariant::fromValue(nullptr));
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            out.insert(it.key(), v);
            break;
        case QMetaType::QString:
            out.insert(it.key(), cut(v.toString()));
            break;
        default:
            out.insert(it.key(), cut(textForm(v)));
        }
    }
    return out;
}

QCoro::Task<void> TelemetryService::init()
{
    if (m_initialised)
        co_return;
    m_initialised = true;

    try {
        // No crash-report service exists on this host; reporting stays off.
        throw std::runtime_error("no crash-report service on this platform");
    } catch (const std::exception &e) {
        m_crashReportingReady = false;
        logLine(QStringLiteral("[Telemetry] Crashlytics init failed (continuing): ") + QString::fromUtf8(e.what()));
    }

    try {
        const QString dataDir = AppPaths::appSupportDir() + QStringLiteral("/norvel_data");
        const QString dir = dataDir + QStringLiteral("/logs");
        m_logDir = dir;
        if (!QFileInfo(dataDir).isDir() && !AppPaths::ensurePrivateDir(dataDir))
            throw std::runtime_error(("cannot create " + dataDir).toStdString());
        if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
            throw std::runtime_error(("cannot create " + dir).toStdString());
        m_dayKey = utcDateKey(Clock::nowUs());
    } catch (const std::exception &e) {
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
        if (key != m_dayKey) {
            m_dayKey = key;
            m_eventsToday = 0;
        }
        if (m_eventsToday >= maxEventsPerDay)
            co_return;
        const QString path = m_logDir + QStringLiteral("/norvel-") + key + QStringLiteral(".log");
        QFileInfo info(path);
        if (info.exists() && info.size() > maxFileBytes)
            co_return;

        // Written by hand: the keys keep the order ts, ev, ctx.
        QByteArray line = "{\"ts\":" + jsonString(isoUtc(now)) + ",\"ev\":" + jsonString(name);
        if (!ctx.isEmpty())
            line += ",\"ctx\":" + QJsonDocument(QJsonObject::fromVariantMap(coerce(ctx))).toJson(QJsonDocument::Compact);
        line += "}\n";

        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            throw std::runtime_error(f.errorString().toStdString());
        if (f.write(line) != line.size())
            throw std::runtime_error(f.errorString().toStdString());
        ++m_eventsToday;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Telemetry] event failed: ") + name + QStringLiteral(" → ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> TelemetryService::uploadPending()
{
    // Uploads need a signed-in account and the cloud file storage; until the account service exists
    // nobody is signed in, so the files stay where they are.
    co_return;
}

QCoro::Task<void> TelemetryService::bindUid(std::optional<QString> uid)
{
    Q_UNUSED(uid);
    if (!m_crashReportingReady)
        co_return;
}

} // namespace norvel
