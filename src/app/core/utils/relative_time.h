#pragma once

#include "core/utils/date_time.h"

#include <QString>

namespace norvel {

// How long ago something happened, as an English phrase whatever the UI language ("3 days ago").
// elapsedMs is now minus then; a time in the future reads "a moment ago".
QString relativeTimePhrase(qint64 elapsedMs);
// The phrase for a stored date, measured against the program's clock (microseconds since the epoch).
QString relativeTimeSince(const DateTime &then, qint64 nowUs);

} // namespace norvel
