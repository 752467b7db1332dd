/*
 * Builds the tag bar from the tag list and the filter: an All pill, at most eight tag pills, and a
 * pill counting the tags left out.
 */
#include "core/utils/tag_bar_pills.h"

namespace norvel {

QList<TagPill> tagBarPills(const QStringList &tags, const std::optional<QString> &filter)
{
    QList<TagPill> pills;
    if (tags.isEmpty() && !filter)
        return pills;
    QStringList shown = tags.size() > tagBarMaxTags ? tags.mid(0, tagBarMaxTags) : tags;
    // A filter outside the first eight goes in front and pushes the eighth out: with ten tags and
    // filter z the bar is All, z, seven tags and a more pill of 2; with no tags it is just All and
    // z.
    if (filter && !shown.contains(*filter)) {
        QStringList front{*filter};
        front += shown.mid(0, tagBarMaxTags - 1);
        shown = front;
    }
    pills.append({TagPill::Kind::all, {}, 0, !filter});
    for (const QString &tag : shown)
        pills.append({TagPill::Kind::tag, tag, 0, filter == tag});
    if (tags.size() > tagBarMaxTags)
        pills.append({TagPill::Kind::more, {}, int(tags.size()) - tagBarMaxTags, false});
    return pills;
}

} // namespace norvel
