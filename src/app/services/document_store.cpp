#include "services/document_store.h"

#include "core/utils/deployment.h"
#include "services/cloud_auth.h"
#include "services/cloud_backend.h"
#include "services/rest_call.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace norvel {

namespace {

constexpr int kTimeoutMs = 30000;

QUrl documentUrl(const QString &path)
{
    QString project = CloudBackend::instance().options().projectId;
    if (project.isEmpty())
        project = Deployment::get().firebaseProjectId;
    QString encoded;
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        encoded += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return QUrl(Deployment::get().firestoreBaseUrl + QStringLiteral("/projects/")
                + QString::fromLatin1(QUrl::toPercentEncoding(project))
                + QStringLiteral("/databases/(default)/documents") + encoded);
}

// A field path segment: simple names as they are, others in backticks.
QString fieldPath(const QString &name)
{
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (simple.match(name).hasMatch())
        return name;
    QString escaped = name;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('`'), QStringLiteral("\\`"));
    return QLatin1Char('`') + escaped + QLatin1Char('`');
}

[[nodiscard]] QCoro::Task<QNetworkRequest> authorizedRequest(QUrl url)
{
    if (!CloudAuth::instance().currentUser())
        throw DocumentStoreException(QStringLiteral("unauthenticated"), QStringLiteral("no signed-in user"));
    if (!Deployment::safeForSecrets(url))
        throw DocumentStoreException(QStringLiteral("failed-precondition"),
                                     QStringLiteral("refusing to send credentials over an insecure connection"));
    QString token;
    try {
        token = co_await CloudAuth::instance().idToken();
    } catch (const AuthError &e) {
        throw DocumentStoreException(QStringLiteral("unauthenticated"), QString::fromUtf8(e.what()));
    }
    QNetworkRequest req(url);
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    co_return req;
}

[[noreturn]] void throwFor(const RestReply &reply)
{
    if (reply.transportFailed())
        throw DocumentStoreException(QStringLiteral("unavailable"), RestCall::transportErrorText(reply));
    const QJsonObject err = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("error")).toObject();
    QString code = err.value(QStringLiteral("status")).toString().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (code.isEmpty())
        code = QStringLiteral("unknown");
    QString message = err.value(QStringLiteral("message")).toString();
    if (message.isEmpty())
        message = QStringLiteral("HTTP ") + QString::number(reply.status);
    throw DocumentStoreException(code, message);
}

} // namespace

DocumentStoreException::DocumentStoreException(const QString &code, const QString &message)
    : std::runtime_error((QStringLiteral("[document_store/") + code + QStringLiteral("] ") + message).toStdString()),
      m_code(code)
{}

QJsonValue DocumentStore::encodeValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QJsonObject{{QStringLiteral("nullValue"), QJsonValue::Null}};
    case QMetaType::Bool:
        return QJsonObject{{QStringLiteral("booleanValue"), value.toBool()}};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QJsonObject{{QStringLiteral("integerValue"), QString::number(value.toLongLong())}};
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonObject{{QStringLiteral("doubleValue"), value.toDouble()}};
    case QMetaType::QVariantMap: {
        QJsonObject fields;
        const QVariantMap m = value.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            fields.insert(it.key(), encodeValue(it.value()));
        return QJsonObject{{QStringLiteral("mapValue"), QJsonObject{{QStringLiteral("fields"), fields}}}};
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray values;
        for (const QVariant &v : value.toList())
            values.append(encodeValue(v));
        return QJsonObject{{QStringLiteral("arrayValue"), QJsonObject{{QStringLiteral("values"), values}}}};
    }
    default:
        return QJsonObject{{QStringLiteral("stringValue"), value.toString()}};
    }
}

QVariant DocumentStore::decodeValue(const QJsonObject &typed)
{
    if (typed.contains(QStringLiteral("integerValue"))) {
        const QJsonValue v = typed.value(QStringLiteral("integerValue"));
        return v.isString() ? QVariant(v.toString().toLongLong()) : QVariant(static_cast<qint64>(v.toDouble()));
    }
    if (typed.contains(QStringLiteral("doubleValue")))
        return typed.value(QStringLiteral("doubleValue")).toDouble();
    if (typed.contains(QStringLiteral("booleanValue")))
        return typed.value(QStringLiteral("booleanValue")).toBool();
    if (typed.contains(QStringLiteral("stringValue")))
        return typed.value(QStringLiteral("stringValue")).toString();
    if (typed.contains(QStringLiteral("timestampValue")))
        return typed.value(QStringLiteral("timestampValue")).toString();
    if (typed.contains(QStringLiteral("mapValue"))) {
        QVariantMap out;
        const QJsonObject fields =
            typed.value(QStringLiteral("mapValue")).toObject().value(QStringLiteral("fields")).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            out.insert(it.key(), decodeValue(it.value().toObject()));
        return out;
    }
    if (typed.contains(QStringLiteral("arrayValue"))) {
        QVariantList out;
        for (const QJsonValue &v :
             typed.value(QStringLiteral("arrayValue")).toObject().value(QStringLiteral("values")).toArray())
            out.append(decodeValue(v.toObject()));
        return out;
    }
    return QVariant::fromValue(nullptr);
}

QCoro::Task<std::optional<QVariantMap>> DocumentStore::getDocument(QString path)
{
    CloudBackend::instance().markDocumentStoreUsed();
    const QUrl url = documentUrl(path);
    const QNetworkRequest req = co_await authorizedRequest(url);
    const QByteArray verb("GET");
    const QByteArray noBody;
    const CancelToken never;
    const RestReply reply = co_await RestCall::send(req, verb, noBody, never, kTimeoutMs);
    if (reply.status == 404)
        co_return std::nullopt;
    if (reply.status != 200)
        throwFor(reply);
    QVariantMap out;
    const QJsonObject fields = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("fields")).toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        out.insert(it.key(), decodeValue(it.value().toObject()));
    co_return out;
}

QCoro::Task<void> DocumentStore::mergeSet(QString path, QVariantMap fields)
{
    CloudBackend::instance().markDocumentStoreUsed();
    QUrl url = documentUrl(path);
    QUrlQuery query;
    QJsonObject typed;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        query.addQueryItem(QStringLiteral("updateMask.fieldPaths"), fieldPath(it.key()));
        typed.insert(it.key(), encodeValue(it.value()));
    }
    url.setQuery(query);
    const QNetworkRequest req = co_await authorizedRequest(url);
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("fields"), typed}}).toJson(QJsonDocument::Compact);
    const QByteArray verb("PATCH");
    const CancelToken never;
    const RestReply reply = co_await RestCall::send(req, verb, body, never, kTimeoutMs);
    if (reply.status != 200)
        throwFor(reply);
}

} // namespace norvel
