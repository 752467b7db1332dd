#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvel {

// One pill of the library's tag bar.
struct TagPill
{
    enum class Kind { all, tag, more };
    Kind kind = Kind::tag;
    QString tag; // Kind::tag
    int more = 0; // Kind::more: tags beyond the first eight
    bool selected = false;

    bool operator==(const TagPill &) const = default;
};

// The pills for the tags T (most used first) and the filter F. No pills means no bar; while a filter
// is set the bar stays (All and that tag) even when no note carries the tag any more, since it is the
// only control that clears the filter.
QList<TagPill> tagBarPills(const QStringList &tags, const std::optional<QString> &filter);

inline constexpr int tagBarMaxTags = 8;

} // namespace norvel
