#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace norvel {

// A query of the document store in its REST form (runQuery's "structuredQuery"). Field names are field
// paths (FieldPath); several where() clauses are joined with AND.
class StructuredQuery
{
public:
    enum class Op {
        Equal,
        NotEqual,
        LessThan,
        LessThanOrEqual,
        GreaterThan,
        GreaterThanOrEqual,
        ArrayContains,
        In,
        ArrayContainsAny,
        NotIn,
    };

    // The collection id (the last segment, "notes"); allDescendants queries every collection of that id
    // under the parent.
    explicit StructuredQuery(QString collectionId, bool allDescendants = false);

    StructuredQuery &where(const QString &field, Op op, const QVariant &value);
    StructuredQuery &orderBy(const QString &field, bool descending = false);
    StructuredQuery &limit(int count);
    // Continue after the document whose order-by values these are (paging by cursor).
    StructuredQuery &startAfter(const QVariantList &orderValues);

    QJsonObject toJson() const;

private:
    struct Filter
    {
        QString field;
        Op op;
        QVariant value;
    };
    struct Order
    {
        QString field;
        bool descending;
    };
    QString m_collectionId;
    bool m_allDescendants;
    QList<Filter> m_filters;
    QList<Order> m_orders;
    int m_limit = -1;
    QVariantList m_startAfter;
};

} // namespace norvel
