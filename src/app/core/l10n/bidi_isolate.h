#pragma once

#include <QString>
#include <QStringList>

namespace norvel {

// A number, duration or count set into a translated sentence, as one run of its own direction
// (first-strong isolate, U+2068 … U+2069): in a right-to-left sentence "14m 49s" stays whole and in
// its own order instead of being split across both ends.
inline QString bidiIsolate(const QString &value)
{
    return QChar(0x2068) + value + QChar(0x2069);
}

// A text as shown where the layout stays left to right: each of its lines reads in the direction its own
// first letter gives it, so an Arabic line keeps its full stop at its end and a number or Latin word where
// the sentence puts it, while a technical line under it keeps its brackets. For showing only: what is
// stored, compared or copied stays bare.
inline QString inOwnDirection(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (!line.isEmpty())
            line = bidiIsolate(line);
    return lines.join(QLatin1Char('\n'));
}

// One line cut from a longer text, shown in that text's direction (right-to-left or left-to-right isolate)
// rather than in the direction of whatever word it happens to begin with.
inline QString inDirection(const QString &line, bool rightToLeft)
{
    return QChar(rightToLeft ? 0x2067 : 0x2066) + line + QChar(0x2069);
}

} // namespace norvel
