/*
 * Converts between QVariant values and the store's typed JSON objects, where each value is an
 * object with a single key naming its type. encode picks the key from the variant's meta type and
 * recurses into maps and lists. decode tries the known keys in a fixed order and rebuilds the
 * variant, recursing the same way. encodeFields and decodeFields apply these to a whole field map.
 * A ServerTimestamp cannot be encoded, so callers must remove those from the fields and handle
 * them separately before encoding.
 */
#include "services/document_value_codec.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace norvel {

namespace {

// JSON has no NaN or infinity, so these travel as the three fixed strings that decodeDouble turns
// back into doubles.
QJsonValue encodeDouble(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return d;
}

double decodeDouble(const QJsonValue &v)
{
    if (!v.isString())
        return v.toDouble();
    const QString s = v.toString();
    if (s == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (s == QLatin1String("Infinity"))
        return std::numeric_limits<double>::infinity();
    if (s == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    return s.toDouble();
}

// Builds the single-key wrapper object that every typed value uses.
QJsonObject one(const char *key, const QJsonValue &v)
{
    return QJsonObject{{QLatin1String(key), v}};
}

} // namespace

QJsonObject DocumentValueCodec::encode(const QVariant &value)
{
    const QMetaType type = value.metaType();
    // The registered custom types are checked before the switch, because their type ids are
    // assigned at run time and cannot be case labels.
    if (type == QMetaType::fromType<DocTimestamp>())
        return one("timestampValue", value.value<DocTimestamp>().toString());
    if (type == QMetaType::fromType<DocReference>())
        return one("referenceValue", value.value<DocReference>().name);
    if (type == QMetaType::fromType<DocGeoPoint>()) {
        const DocGeoPoint p = value.value<DocGeoPoint>();
        return one("geoPointValue",
                   QJsonObject{{QStringLiteral("latitude"), p.latitude}, {QStringLiteral("longitude"), p.longitude}});
    }
    if (type == QMetaType::fromType<ServerTimestamp>())
        throw std::invalid_argument("a server timestamp can only stand in a written field");

    switch (type.id()) {
    // An invalid QVariant and a nullptr variant both encode as null.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return one("nullValue", QJsonValue::Null);
    case QMetaType::Bool:
        return one("booleanValue", value.toBool());
    // Every integer type below 64 bits, and long, is widened to qint64 and sent as decimal text,
    // for example 42 becomes "42".
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return one("integerValue", QString::number(value.toLongLong()));
    case QMetaType::ULongLong:
        // Beyond the signed 64-bit range the service has no integer; saturate rather than wrap.
        return one("integerValue",
                   QString::number(std::min<quint64>(value.toULongLong(), std::numeric_limits<qint64>::max())));
    case QMetaType::Double:
    case QMetaType::Float:
        return one("doubleValue", encodeDouble(value.toDouble()));
    case QMetaType::QByteArray:
        return one("bytesValue", QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        // Milliseconds since the epoch are scaled to microseconds, so 1500 ms becomes 1500000 µs.
        return one("timestampValue",
                   DocTimestamp::fromEpochUs(value.toDateTime().toMSecsSinceEpoch() * 1000).toString());
    case QMetaType::QVariantMap:
        return one("mapValue", QJsonObject{{QStringLiteral("fields"), encodeFields(value.toMap())}});
    case QMetaType::QVariantList:
    // A QStringList is converted through toList and written as an array of stringValue entries, so
    // it decodes back as a QVariantList.
    case QMetaType::QStringList: {
        QJsonArray values;
        for (const QVariant &v : value.toList())
            values.append(encode(v));
        return one("arrayValue", QJsonObject{{QStringLiteral("values"), values}});
    }
    default:
        // Any other type is written as whatever QVariant::toString produces for it.
        return one("stringValue", value.toString());
    }
}

QVariant DocumentValueCodec::decode(const QJsonObject &typed)
{
    // Keys are checked in this order and the first match decides the result, so any other keys in
    // the object are ignored.
    if (typed.contains(QLatin1String("integerValue"))) {
        // The service sends the text form; a number comes from other writers. A value that is no 64-bit
        // integer reads as null rather than as some other number.
        const QJsonValue v = typed.value(QLatin1String("integerValue"));
        if (v.isString()) {
            bool ok = false;
            const qint64 n = v.toString().toLongLong(&ok);
            return ok ? QVariant(n) : QVariant::fromValue(nullptr);
        }
        const double d = v.toDouble();
        // The negated range test also rejects NaN. For example, 1e19 lies above 2^63 and decodes
        // as null, while 12.0 decodes as 12.
        if (!(d >= -0x1p63 && d < 0x1p63)) // checked before the conversion, which is undefined outside
            return QVariant::fromValue(nullptr);
        return QVariant(static_cast<qint64>(d));
    }
    if (typed.contains(QLatin1String("doubleValue")))
        return decodeDouble(typed.value(QLatin1String("doubleValue")));
    if (typed.contains(QLatin1String("booleanValue")))
        return typed.value(QLatin1String("booleanValue")).toBool();
    if (typed.contains(QLatin1String("stringValue")))
        return typed.value(QLatin1String("stringValue")).toString();
    if (typed.contains(QLatin1String("timestampValue"))) {
        const QString text = typed.value(QLatin1String("timestampValue")).toString();
        // A timestamp text that DocTimestamp cannot parse is still returned, as a QString, so the
        // value is not lost.
        if (const std::optional<DocTimestamp> t = DocTimestamp::parse(text))
            return QVariant::fromValue(*t);
        return text;
    }
    if (typed.contains(QLatin1String("bytesValue")))
        return QByteArray::fromBase64(typed.value(QLatin1String("bytesValue")).toString().toLatin1());
    if (typed.contains(QLatin1String("referenceValue")))
        return QVariant::fromValue(DocReference{typed.value(QLatin1String("referenceValue")).toString()});
    if (typed.contains(QLatin1String("geoPointValue"))) {
        const QJsonObject p = typed.value(QLatin1String("geoPointValue")).toObject();
        return QVariant::fromValue(
            DocGeoPoint{p.value(QLatin1String("latitude")).toDouble(), p.value(QLatin1String("longitude")).toDouble()});
    }
    if (typed.contains(QLatin1String("mapValue")))
        return decodeFields(
            typed.value(QLatin1String("mapValue")).toObject().value(QLatin1String("fields")).toObject());
    if (typed.contains(QLatin1String("arrayValue"))) {
        QVariantList out;
        const QJsonArray values
            = typed.value(QLatin1String("arrayValue")).toObject().value(QLatin1String("values")).toArray();
        for (const QJsonValue &v : values)
            out.append(decode(v.toObject()));
        return out;
    }
    // An object with none of the known keys, including an explicit nullValue, decodes as a nullptr
    // variant.
    return QVariant::fromValue(nullptr);
}

bool DocumentValueCodec::isServerTimestamp(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<ServerTimestamp>();
}

// Encodes each value under its own key. Throws as soon as any field is a ServerTimestamp.
QJsonObject DocumentValueCodec::encodeFields(const QVariantMap &fields)
{
    QJsonObject out;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        out.insert(it.key(), encode(it.value()));
    return out;
}

// A field whose value is not a JSON object is converted to an empty object by toObject, and so
// decodes as null.
QVariantMap DocumentValueCodec::decodeFields(const QJsonObject &fields)
{
    QVariantMap out;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        out.insert(it.key(), decode(it.value().toObject()));
    return out;
}

} // namespace norvel
