/*
 * Converts between a list of field names and the dotted path text of the document store. join
 * quotes only the segments that need it; split reverses this and returns an empty list for any
 * malformed text.
 */
#include "services/field_path.h"

#include <QRegularExpression>

namespace norvel {

QString FieldPath::quote(const QString &segment)
{
    // An empty segment, a leading digit or any other character outside the pattern fails the match
    // and is quoted, so "" becomes two backticks.
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (simple.match(segment).hasMatch())
        return segment;
    QString escaped = segment;
    // Backslashes are escaped first, so the backslashes added before backticks are not doubled
    // again. Example: a`b becomes `a\`b`.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('`'), QStringLiteral("\\`"));
    return QLatin1Char('`') + escaped + QLatin1Char('`');
}

QString FieldPath::join(const QStringList &segments)
{
    QStringList quoted;
    for (const QString &s : segments)
        quoted.append(quote(s));
    return quoted.join(QLatin1Char('.'));
}

QStringList FieldPath::split(const QString &path)
{
    QStringList out;
    QString current;
    bool quoted = false;
    bool wasQuoted = false;
    // wasQuoted marks a segment that began with a backtick. Any character after its closing
    // backtick other than "." is malformed, and an empty segment is allowed only when quoted.
    // Example: `a.b`.c gives [a.b, c]; a..b gives an empty list.
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (quoted) {
            // A backslash as the last character is kept as is, but the quote is then never closed,
            // so the path is rejected at the end.
            if (c == QLatin1Char('\\') && i + 1 < path.size()) {
                current += path.at(++i);
            } else if (c == QLatin1Char('`')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('`') && current.isEmpty() && !wasQuoted) {
            // A backtick opens a quote only at the start of a segment; inside a plain segment it
            // is literal. Example: a`b gives [a`b].
            quoted = true;
            wasQuoted = true;
        } else if (c == QLatin1Char('.')) {
            if (current.isEmpty() && !wasQuoted)
                return {};
            out.append(current);
            current.clear();
            wasQuoted = false;
        } else {
            if (wasQuoted)
                return {};
            current += c;
        }
    }
    // An empty path, a trailing "." and an unclosed quote all give an empty list.
    if (quoted || (current.isEmpty() && !wasQuoted))
        return {};
    out.append(current);
    return out;
}

} // namespace norvel
