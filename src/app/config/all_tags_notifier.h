#pragma once

#include "config/tag_counts_notifier.h"

#include <QStringList>

namespace norvel {

// The tags of tagCountsProvider, most used first, equal counts by the tag text.
class AllTagsNotifier : public Notifier<QStringList>
{
public:
    explicit AllTagsNotifier(TagCountsNotifier &counts);
};

inline const Provider<AllTagsNotifier> allTagsProvider{
    "allTagsProvider",
    [](ProviderContainer &c) { return std::make_shared<AllTagsNotifier>(c.read(tagCountsProvider)); }};

} // namespace norvel
