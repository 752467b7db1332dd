#pragma once

#include "services/doc_timestamp.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace norvel {

// A reference to another document ("projects/p/databases/(default)/documents/users/u1").
struct DocReference
{
    QString name;
    bool operator==(const DocReference &) const = default;
};

struct DocGeoPoint
{
    double latitude = 0;
    double longitude = 0;
    bool operator==(const DocGeoPoint &) const = default;
};

// Placed as a field value in a write: the service puts its own commit time there (REQUEST_TIME).
struct ServerTimestamp
{
    bool operator==(const ServerTimestamp &) const = default;
};

// The document store's typed JSON values and QVariant, both ways.
//   null        <-> QVariant() / nullptr        integerValue (a JSON string) <-> qint64 (every integer type)
//   booleanValue <-> bool                        doubleValue ("NaN", "Infinity", "-Infinity" too) <-> double
//   stringValue  <-> QString                     timestampValue <-> DocTimestamp (QDateTime is written too)
//   bytesValue   <-> QByteArray (base64)         referenceValue <-> DocReference, geoPointValue <-> DocGeoPoint
//   mapValue     <-> QVariantMap                 arrayValue <-> QVariantList (QStringList is written too)
class DocumentValueCodec
{
public:
    // Throws std::invalid_argument for a ServerTimestamp (writes turn those into transforms first).
    static QJsonObject encode(const QVariant &value);
    static QVariant decode(const QJsonObject &typed);

    static QJsonObject encodeFields(const QVariantMap &fields);
    static QVariantMap decodeFields(const QJsonObject &fields);

    static bool isServerTimestamp(const QVariant &value);
};

} // namespace norvel

Q_DECLARE_METATYPE(norvel::DocReference)
Q_DECLARE_METATYPE(norvel::DocGeoPoint)
Q_DECLARE_METATYPE(norvel::ServerTimestamp)
