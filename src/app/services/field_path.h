#pragma once

#include <QString>
#include <QStringList>

namespace norvel {

// Field paths of the document store: segments joined by ".", a segment that is not a plain identifier
// ([A-Za-z_][A-Za-z_0-9]*) in backticks with "`" and "\" escaped by "\".
class FieldPath
{
public:
    static QString quote(const QString &segment);
    static QString join(const QStringList &segments);
    // The segments of a path text; an empty list when it is malformed.
    static QStringList split(const QString &path);
};

} // namespace norvel
