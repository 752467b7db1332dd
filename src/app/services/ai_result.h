#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvel {

// The structured answer of the AI service for one note.
struct AiResult
{
    struct Point
    {
        QString type;
        QString text;
        bool operator==(const Point &) const = default;
    };

    QString transcript;
    QString title;
    QString summary;
    QStringList tags; // at most 7
    QString category;
    QList<Point> points;
    QStringList participants;
    std::optional<QString> tier; // "byo" in direct mode; the proxy's label, if any

    bool operator==(const AiResult &) const = default;
};

} // namespace norvel
