#pragma once

#include "data/models/meeting_point.h"

#include <QList>
#include <QRgb>
#include <QString>

namespace norvel {

// The key points of a note sorted into their five groups and trimmed to a detail level.
class PointGroups
{
public:
    struct Group
    {
        QString type; // "decision", "action", "followup", "discussion" or "other"
        QList<MeetingPoint> shown;
        int total = 0;
        // "2/7" while some points are hidden, else "7".
        QString countText() const;
    };

    // Display order of the groups.
    static const QStringList &types();
    static QRgb colorOf(const QString &type);
    static QString iconOf(const QString &type);
    static QString labelKeyOf(const QString &type);

    // The level shown: the chosen level limited to what the note was generated at (itself taken as
    // 0..2, since a damaged file can carry anything).
    static int effectiveLevel(int chosenLevel, int generatedLevel);
    // Non-empty groups in display order; a type outside the four named ones counts as "other".
    static QList<Group> build(const QList<MeetingPoint> &points, int chosenLevel, int generatedLevel);
};

} // namespace norvel
