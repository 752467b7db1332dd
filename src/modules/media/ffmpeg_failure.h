#pragma once

#include <string>

namespace norvel {

// Throws std::runtime_error with `what`, followed by FFmpeg's text for `rc` when it is an error code.
[[noreturn]] void throwFfmpegFailure(const std::string &what, int rc = 0);

} // namespace norvel
