/*
 * Sorts a note's key points into five type groups in a fixed display order and trims each group to
 * a limit set by the detail level. types() fixes that order, and the colour, icon and label key
 * lookups index parallel arrays by a type's position in it. Any type not found falls back to the
 * last slot, "other", so the arrays must stay in step with the list.
 */
#include "presentation/memories/point_groups.h"

#include "core/theme/app_colors.h"

#include <algorithm>

namespace norvel {

QString PointGroups::Group::countText() const
{
    // Counts come from the trimmed list against the untrimmed total, so 2 shown of 7 gives "2/7",
    // while 7 of 7 gives just "7".
    return shown.size() < total ? QStringLiteral("%1/%2").arg(shown.size()).arg(total) : QString::number(total);
}

const QStringList &PointGroups::types()
{
    // Index 4, "other", is the fallback slot used by every lookup below and by build.
    static const QStringList all{QStringLiteral("decision"), QStringLiteral("action"), QStringLiteral("followup"),
                                 QStringLiteral("discussion"), QStringLiteral("other")};
    return all;
}

QRgb PointGroups::colorOf(const QString &type)
{
    static const QRgb colors[]
        = {AppColors::blue400, AppColors::amber400, AppColors::purple400, AppColors::zinc400, AppColors::emerald300};
    const auto i = types().indexOf(type);
    // An unknown type gives indexOf -1, which maps to slot 4, the same as "other".
    return colors[i < 0 ? 4 : i];
}

QString PointGroups::iconOf(const QString &type)
{
    static const char *icons[] = {"gavel", "check_circle", "schedule", "chat_bubble", "more_horiz"};
    const auto i = types().indexOf(type);
    return QString::fromLatin1(icons[i < 0 ? 4 : i]);
}

QString PointGroups::labelKeyOf(const QString &type)
{
    static const char *keys[] = {"pointDecision", "pointAction", "pointFollowup", "pointDiscussion", "pointOther"};
    const auto i = types().indexOf(type);
    return QString::fromLatin1(keys[i < 0 ? 4 : i]);
}

int PointGroups::effectiveLevel(int chosenLevel, int generatedLevel)
{
    // std::clamp with hi < lo is undefined, so the ceiling is made sound first.
    const int ceiling = std::clamp(generatedLevel, 0, 2);
    // With chosen 2 and generated 1, the ceiling is 1 and the level is 1. With generated -3, the
    // ceiling becomes 0, so every choice shows level 0.
    return std::clamp(chosenLevel, 0, ceiling);
}

QList<PointGroups::Group> PointGroups::build(const QList<MeetingPoint> &points, int chosenLevel, int generatedLevel)
{
    QList<Group> groups;
    // All five groups exist up front so points land in display order no matter what order they
    // arrive in.
    for (const QString &t : types())
        groups.append(Group{t, {}, 0});
    for (const MeetingPoint &p : points) {
        auto i = types().indexOf(p.type);
        groups[i < 0 ? 4 : i].shown.append(p);
    }
    const int level = effectiveLevel(chosenLevel, generatedLevel);
    // Level 0 keeps 2 points per group, level 1 keeps 5, and level 2 keeps all.
    const qsizetype limit = level == 0 ? 2 : level == 1 ? 5 : std::numeric_limits<qsizetype>::max();
    QList<Group> out;
    for (Group &g : groups) {
        if (g.shown.isEmpty())
            continue;
        // The total is taken before trimming, so 7 decisions at level 0 end as 2 shown with a
        // total of 7.
        g.total = int(g.shown.size());
        if (g.shown.size() > limit)
            g.shown = g.shown.first(limit);
        out.append(std::move(g));
    }
    return out;
}

} // namespace norvel
