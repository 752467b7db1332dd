/*
 * Builds the JSON body of a document-store structured query. The builder methods only record
 * filters, orders, a limit and a cursor, and each returns *this so calls can be chained. toJson()
 * puts the recorded pieces together on each call and leaves out any part that was never set.
 */
#include "services/structured_query.h"

#include "services/document_value_codec.h"

#include <QJsonArray>

namespace norvel {

namespace {
// Maps each operator to its name on the wire; a value outside the enum gives an empty string.
QString opName(StructuredQuery::Op op)
{
    switch (op) {
    case StructuredQuery::Op::Equal:
        return QStringLiteral("EQUAL");
    case StructuredQuery::Op::NotEqual:
        return QStringLiteral("NOT_EQUAL");
    case StructuredQuery::Op::LessThan:
        return QStringLiteral("LESS_THAN");
    case StructuredQuery::Op::LessThanOrEqual:
        return QStringLiteral("LESS_THAN_OR_EQUAL");
    case StructuredQuery::Op::GreaterThan:
        return QStringLiteral("GREATER_THAN");
    case StructuredQuery::Op::GreaterThanOrEqual:
        return QStringLiteral("GREATER_THAN_OR_EQUAL");
    case StructuredQuery::Op::ArrayContains:
        return QStringLiteral("ARRAY_CONTAINS");
    case StructuredQuery::Op::In:
        return QStringLiteral("IN");
    case StructuredQuery::Op::ArrayContainsAny:
        return QStringLiteral("ARRAY_CONTAINS_ANY");
    case StructuredQuery::Op::NotIn:
        return QStringLiteral("NOT_IN");
    }
    return {};
}

QJsonObject fieldRef(const QString &field)
{
    return QJsonObject{{QStringLiteral("fieldPath"), field}};
}
} // namespace

StructuredQuery::StructuredQuery(QString collectionId, bool allDescendants)
    : m_collectionId(std::move(collectionId)), m_allDescendants(allDescendants)
{ }

// Filters are kept in call order and never merged, so the same clause added twice is sent twice.
StructuredQuery &StructuredQuery::where(const QString &field, Op op, const QVariant &value)
{
    m_filters.append(Filter{field, op, value});
    return *this;
}

StructuredQuery &StructuredQuery::orderBy(const QString &field, bool descending)
{
    m_orders.append(Order{field, descending});
    return *this;
}

// A negative count means no limit, because toJson() skips it; limit(0) is still sent.
StructuredQuery &StructuredQuery::limit(int count)
{
    m_limit = count;
    return *this;
}

// Each call replaces the earlier cursor, whose values line up with the orderBy() fields in the
// order they were added.
StructuredQuery &StructuredQuery::startAfter(const QVariantList &orderValues)
{
    m_startAfter = orderValues;
    return *this;
}

QJsonObject StructuredQuery::toJson() const
{
    QJsonObject from{{QStringLiteral("collectionId"), m_collectionId}};
    if (m_allDescendants)
        from.insert(QStringLiteral("allDescendants"), true);
    // "from" is always an array holding one collection selector.
    QJsonObject q{{QStringLiteral("from"), QJsonArray{from}}};

    QJsonArray filters;
    for (const Filter &f : m_filters)
        filters.append(QJsonObject{{QStringLiteral("fieldFilter"),
                                    QJsonObject{{QStringLiteral("field"), fieldRef(f.field)},
                                                {QStringLiteral("op"), opName(f.op)},
                                                {QStringLiteral("value"), DocumentValueCodec::encode(f.value)}}}});
    // With no filters "where" is left out, one filter is sent as it is, and two or more are
    // wrapped in a composite AND.
    if (filters.size() == 1)
        q.insert(QStringLiteral("where"), filters.first());
    else if (filters.size() > 1)
        q.insert(QStringLiteral("where"),
                 QJsonObject{{QStringLiteral("compositeFilter"),
                              QJsonObject{{QStringLiteral("op"), QStringLiteral("AND")},
                                          {QStringLiteral("filters"), filters}}}});

    if (!m_orders.isEmpty()) {
        QJsonArray orders;
        for (const Order &o : m_orders)
            orders.append(QJsonObject{{QStringLiteral("field"), fieldRef(o.field)},
                                      {QStringLiteral("direction"),
                                       o.descending ? QStringLiteral("DESCENDING") : QStringLiteral("ASCENDING")}});
        q.insert(QStringLiteral("orderBy"), orders);
    }
    if (!m_startAfter.isEmpty()) {
        QJsonArray values;
        for (const QVariant &v : m_startAfter)
            values.append(DocumentValueCodec::encode(v));
        // "before": false places the cursor just after a document with these values, which gives
        // startAfter its meaning.
        q.insert(QStringLiteral("startAt"),
                 QJsonObject{{QStringLiteral("values"), values}, {QStringLiteral("before"), false}});
    }
    // The default of -1 keeps "limit" out until limit() is called with a value of zero or more.
    if (m_limit >= 0)
        q.insert(QStringLiteral("limit"), m_limit);
    return q;
}

} // namespace norvel
