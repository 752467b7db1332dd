#pragma once

#include <QString>

namespace norvel {

// How long ago an instant was, as an English phrase whatever the UI language ("5 minutes ago",
// "about an hour ago"); a time in the future is "a moment ago".
QString relativeTimeAgo(qint64 thenMs, qint64 nowMs);

} // namespace norvel
