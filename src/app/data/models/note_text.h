/*
 * Turns record field values into diagnostic text: absent optionals show as null, lists in brackets
 * and maps in braces. describe then assembles them into a Type(field: value) line. The overloads
 * nest: a list of meeting points goes through each point's toString, then through the string list
 * form.
 */
#pragma once

#include "core/utils/date_time.h"
#include "data/models/meeting_point.h"
#include "data/models/ordered_map.h"

#include <QStringList>

#include <optional>

namespace norvel::noteText {

// Diagnostic text of field values, for the records' toString().
inline QString show(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString show(const std::optional<QString> &s)
{
    return s ? *s : QStringLiteral("null");
}
inline QString show(const std::optional<double> &d)
{
    // QString::number uses its default 'g' format here, so very large or small values come out in
    // exponent notation.
    return d ? QString::number(*d) : QStringLiteral("null");
}
inline QString show(const std::optional<DateTime> &d)
{
    return d ? d->toIsoString() : QStringLiteral("null");
}
inline QString show(const QStringList &l)
{
    return u'[' + l.join(QStringLiteral(", ")) + u']';
}
inline QString show(const QList<MeetingPoint> &l)
{
    QStringList parts;
    for (const auto &p : l)
        parts.append(p.toString());
    return show(parts);
}
template<class V>
QString show(const OrderedMap<V> &m)
{
    QStringList parts;
    for (const auto &e : m) {
        // Text values are used as they are. Any other value type needs a toString member for the
        // else branch to compile.
        if constexpr (std::is_same_v<V, QString>)
            parts.append(e.first + QStringLiteral(": ") + e.second);
        else
            parts.append(e.first + QStringLiteral(": ") + e.second.toString());
    }
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

// "Type(field: value, field: value)"
inline QString describe(const char *type, std::initializer_list<std::pair<const char *, QString>> fields)
{
    QString out = QLatin1String(type) + u'(';
    bool first = true;
    for (const auto &[name, value] : fields) {
        if (!first)
            out += QLatin1String(", ");
        first = false;
        out += QLatin1String(name) + QLatin1String(": ") + value;
    }
    return out + u')';
}

} // namespace norvel::noteText
