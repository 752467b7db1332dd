#pragma once

#include <QString>

#include <functional>

namespace norvel {

// One line of the debug log. The bracketed tag ("[Repo] ") is part of the text.
void logLine(const QString &line);

// Extra receiver of every log line (tests capture lines through it). Returns the previous sink.
using LogSink = std::function<void(const QString &)>;
LogSink setLogSink(LogSink sink);

} // namespace norvel
