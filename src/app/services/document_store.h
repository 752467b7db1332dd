#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

namespace norvel {

// A failure of the document store; code is the lower-case status ("permission-denied", "unavailable").
class DocumentStoreException : public std::runtime_error
{
public:
    DocumentStoreException(const QString &code, const QString &message);
    QString code() const { return m_code; }

private:
    QString m_code;
};

// The cloud document store of the default app over its REST form, as the signed-in user.
// Paths are slash-separated document paths such as "users/{uid}/usage/2026-03".
// Values: qint64/int (integerValue), double, bool, QString, null, QVariantMap, QVariantList.
class DocumentStore
{
public:
    // The document's fields, or nothing when it does not exist.
    [[nodiscard]] static QCoro::Task<std::optional<QVariantMap>> getDocument(QString path);
    // Writes the given fields into the document (created when missing); other fields stay.
    [[nodiscard]] static QCoro::Task<void> mergeSet(QString path, QVariantMap fields);

    // The typed REST form of one value and back.
    static QJsonValue encodeValue(const QVariant &value);
    static QVariant decodeValue(const QJsonObject &typed);
};

} // namespace norvel
