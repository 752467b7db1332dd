#pragma once

#include "data/models/meeting_point.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvel {

// The texts a note card and the library header build from a note, in the current UI language.
namespace NoteCardText {

struct PointCounts
{
    int decisions = 0;
    int actions = 0;
};
// Only the exact types "decision" and "action" count.
PointCounts countPoints(const QList<MeetingPoint> &points);

// "1 decision · 3 actions": decisions first; empty when both are 0.
QString aiChipLabel(int decisions, int actions);
// "3 actions", "1 decision". Each count and its word is wrapped in U+2068 … U+2069, so it reads as one
// unit in any script.
QString actionsBadge(int actions);
QString decisionsBadge(int decisions);
// "Ann, Bo +3" for more than two names, else all of them joined.
QString participantsLine(const QStringList &participants);
// The footer's duration rounded to whole seconds ("1m 0s"); none when unset or not above 0.
std::optional<QString> durationLabel(const std::optional<double> &seconds);
// "12 sessions recorded".
QString sessionsRecorded(int count);

} // namespace NoteCardText

} // namespace norvel
