#pragma once

#include "services/ai_result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvel {

// Reads the AI service's JSON answers, repairing answers that were cut off.
class AiResponseParser
{
public:
    // The answer as a JSON object. Throws AiException when it is valid JSON of another kind, or when it cannot be repaired.
    static QJsonObject safeJsonDecode(const QString &text);

    static AiResult parseAiResult(const QJsonObject &object, const QString &fallbackTranscript,
                                  const std::optional<QString> &tier);

    static QJsonArray coerceList(const QJsonValue &value);
    static QStringList coerceStringList(const QJsonValue &value);

    // A JSON value as plain text: strings as they are, numbers and flags written out, containers as compact JSON.
    static QString valueText(const QJsonValue &value);
    // The type name used in error texts ("Map", "List", "String", ...).
    static QString typeName(const QJsonValue &value);
};

} // namespace norvel
