/*
 * Builds the short display texts of a note card: point counts, translated count badges joined into
 * one chip, a capped participant line, a duration label and a session count. Words go through
 * AppTr, and badges through bidiIsolate.
 */
#include "data/models/note_card_text.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/utils/formatters.h"

#include <cmath>

namespace norvel::NoteCardText {

PointCounts countPoints(const QList<MeetingPoint> &points)
{
    PointCounts c;
    for (const MeetingPoint &p : points) {
        if (p.type == QLatin1String("decision"))
            ++c.decisions;
        else if (p.type == QLatin1String("action"))
            ++c.actions;
    }
    return c;
}

QString decisionsBadge(int decisions)
{
    // Counts below 2, including 0 and negatives, take the singular key: 1 gives "1 decision" and 2
    // gives "2 decisions".
    return bidiIsolate(QString::number(decisions) + u' '
                       + AppTr::t(decisions < 2 ? QStringLiteral("decision") : QStringLiteral("decisions")));
}

QString actionsBadge(int actions)
{
    return bidiIsolate(QString::number(actions) + u' '
                       + AppTr::t(actions < 2 ? QStringLiteral("action") : QStringLiteral("actions")));
}

QString aiChipLabel(int decisions, int actions)
{
    QStringList parts;
    if (decisions > 0)
        parts << decisionsBadge(decisions);
    if (actions > 0)
        parts << actionsBadge(actions);
    // With only one nonzero count there is one part, so no separator appears.
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString participantsLine(const QStringList &participants)
{
    // Five names give the first two, then " +3".
    if (participants.size() > 2)
        return participants.mid(0, 2).join(QStringLiteral(", ")) + QStringLiteral(" +")
            + QString::number(participants.size() - 2);
    return participants.join(QStringLiteral(", "));
}

std::optional<QString> durationLabel(const std::optional<double> &seconds)
{
    // The negated comparison also rejects NaN, since NaN > 0 is false.
    if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds))
        return std::nullopt;
    return formatBufferDuration(wholeSeconds(*seconds));
}

QString sessionsRecorded(int count)
{
    return QString::number(count) + u' ' + AppTr::t(QStringLiteral("sessionsRecorded"));
}

} // namespace norvel::NoteCardText
