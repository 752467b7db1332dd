#pragma once

#include <QString>

#include <functional>

namespace norvel {

// One line of the debug log. The bracketed tag ("[Repo] ") is part of the text.
void logLine(const QString &line);

// Extra receiver of every log line (tests capture lines through it). Returns the previous sink.
using LogSink = std::function<void(const QString &)>;
LogSink setLogSink(LogSink sink);

// Only inside a catch block: logs the prefix and the text of what was caught ("unknown error" for a
// throw that is no std::exception).
void logCaught(const QString &prefix);

} // namespace norvel
