/*
 * Turns the AI service's text answers into AiResult values. safeJsonDecode parses an answer as a
 * JSON object. On a syntax error it tries a fixed series of closing suffixes to recover a cut-off
 * answer. parseAiResult then reads each field leniently, using defaults for absent or null values
 * and coercing lists given as strings or single values. It throws AiException only when a text
 * field holds another JSON type. valueText and typeName supply the text forms used in results and
 * error messages.
 */
#include "services/ai_response_parser.h"

#include "core/utils/json_text.h"
#include "core/utils/log.h"
#include "services/ai_exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace norvel {

namespace {

// Decodes text; returns the object, or nothing when it does not decode to an object.
std::optional<QJsonObject> tryObject(const QString &text)
{
    QJsonParseError err{};
    const QJsonDocument doc = JsonText::parse(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QString optionalText(const QJsonObject &object, const QString &key, const QString &fallback)
{
    // Absent and null both take the fallback. Any other non-string value, for example the number 3
    // as a title, throws instead of being converted.
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        throw AiException(QStringLiteral("AI response field \"") + key + QStringLiteral("\" is not text but ")
                          + AiResponseParser::typeName(v));
    return v.toString();
}

QStringList splitTrimmed(const QString &text, const QRegularExpression &separators)
{
    QStringList out;
    // Empty and whitespace-only pieces are dropped, so "a;;b" gives two items.
    for (const QString &piece : text.split(separators)) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

} // namespace

QString AiResponseParser::typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object:
        return QStringLiteral("Map");
    case QJsonValue::Array:
        return QStringLiteral("List");
    case QJsonValue::String:
        return QStringLiteral("String");
    case QJsonValue::Double:
        return QStringLiteral("Number");
    case QJsonValue::Bool:
        return QStringLiteral("Bool");
    // Null and undefined values both fall here.
    default:
        return QStringLiteral("Null");
    }
}

QString AiResponseParser::valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // The range first: converting a double beyond 64 bits to an integer is undefined.
        if (qAbs(d) < 9.0e15 && d == std::trunc(d))
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

QJsonObject AiResponseParser::safeJsonDecode(const QString &text)
{
    QJsonParseError err{};
    const QJsonDocument doc = JsonText::parse(text.toUtf8(), &err);
    if (err.error == QJsonParseError::NoError) {
        // Valid JSON that is not an object is rejected at once, without any repair attempt.
        if (!doc.isObject())
            throw AiException(QStringLiteral("AI response is not a JSON object but ")
                              + (doc.isArray() ? QStringLiteral("List") : QStringLiteral("Null")));
        return doc.object();
    }
    const QString syntaxError = err.errorString() + QStringLiteral(" at offset ") + QString::number(err.offset);
    logLine(QStringLiteral("[AiService] JSON parse failed, attempting repair: ") + syntaxError);

    QString s = text;
    qsizetype end = s.size();
    // Trailing whitespace is removed first, so the suffixes below attach directly to the last real
    // character.
    while (end > 0 && s.at(end - 1).isSpace())
        --end;
    s.truncate(end);

    // Cut after the last complete string value that closes an object, e.g. inside the points array.
    const qsizetype i = s.lastIndexOf(QLatin1String("\"}"));
    // The cut is made only when the last "\"}" lies within the final 200 characters. Everything
    // after it is discarded, and "]}" closes the array and the top object. For example,
    // `...{"type":"x","text":"y"},{"type":"z","te` becomes `...{"type":"x","text":"y"}]}`.
    if (i > 0 && i > s.size() - 200) {
        s = s.left(i + 2) + QStringLiteral("]}");
        if (auto obj = tryObject(s))
            return *obj;
    }
    // Each suffix is then appended to the whole text in turn. It may close an open string inside a
    // point and its array, the array alone, an open top-level string, or just the top object. The
    // first suffix that yields an object wins.
    for (const char *suffix : {"\"}]}", "]}", "\"}", "}"}) {
        if (auto obj = tryObject(s + QLatin1String(suffix)))
            return *obj;
    }
    // As a last resort, the final line, which may be partial, is dropped and the rest is closed.
    // This fits answers laid out one field per line.
    const qsizetype j = s.lastIndexOf(QLatin1Char('\n'));
    if (j > 0) {
        const QString head = s.left(j);
        for (const char *suffix : {"}", "]}", "\"}]}"}) {
            if (auto obj = tryObject(head + QLatin1String(suffix)))
                return *obj;
        }
    }
    // The error carries the original parse message and offset, not those of the repair attempts.
    throw AiException(QStringLiteral("Could not parse AI response: ") + syntaxError);
}

QJsonArray AiResponseParser::coerceList(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.isArray())
        return value.toArray();
    // A string is split on newlines and semicolons into trimmed, non-empty strings. Any other
    // scalar or an object becomes a one-element array.
    if (value.isString()) {
        static const QRegularExpression sep(QStringLiteral("[\\n;]"));
        QJsonArray out;
        for (const QString &piece : splitTrimmed(value.toString(), sep))
            out.append(piece);
        return out;
    }
    return QJsonArray{value};
}

QStringList AiResponseParser::coerceStringList(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.isArray()) {
        QStringList out;
        for (const QJsonValue &element : value.toArray()) {
            const QString t = valueText(element).trimmed();
            if (!t.isEmpty())
                out << t;
        }
        return out;
    }
    // Commas also separate items here, unlike in coerceList, so "a, b;c" gives a, b and c.
    if (value.isString()) {
        static const QRegularExpression sep(QStringLiteral("[,\\n;]"));
        return splitTrimmed(value.toString(), sep);
    }
    // A number, flag or object becomes its text form; for example, 5 gives ["5"].
    return {valueText(value)};
}

AiResult AiResponseParser::parseAiResult(const QJsonObject &object, const QString &fallbackTranscript,
                                         const std::optional<QString> &tier)
{
    AiResult r;
    r.transcript = optionalText(object, QStringLiteral("transcript"), fallbackTranscript);
    r.title = optionalText(object, QStringLiteral("title"), QStringLiteral("Untitled"));
    r.summary = optionalText(object, QStringLiteral("summary"), QStringLiteral("No summary available"));
    // Tags are cut to the first seven after coercion.
    r.tags = coerceStringList(object.value(QStringLiteral("tags"))).mid(0, 7);
    r.category = optionalText(object, QStringLiteral("category"), QStringLiteral("other"));
    // Object points default a missing or null type to "discussion" and a missing text to empty. A
    // bare value becomes a discussion point carrying its text form.
    for (const QJsonValue &element : coerceList(object.value(QStringLiteral("points")))) {
        if (element.isObject()) {
            const QJsonObject p = element.toObject();
            const QJsonValue type = p.value(QStringLiteral("type"));
            const QJsonValue text = p.value(QStringLiteral("text"));
            r.points.append({type.isUndefined() || type.isNull() ? QStringLiteral("discussion") : valueText(type),
                             text.isUndefined() || text.isNull() ? QString() : valueText(text)});
        } else {
            r.points.append({QStringLiteral("discussion"), valueText(element)});
        }
    }
    r.participants = coerceStringList(object.value(QStringLiteral("participants")));
    r.tier = tier;
    return r;
}

} // namespace norvel
