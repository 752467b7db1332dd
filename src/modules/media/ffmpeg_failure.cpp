/*
 * Builds the exception message from the caller's text and, for negative codes, FFmpeg's own
 * description after a colon, then throws it.
 */
#include "ffmpeg_failure.h"

#include <stdexcept>

extern "C" {
#include <libavutil/error.h>
}

namespace norvel {

void throwFfmpegFailure(const std::string &what, int rc)
{
    std::string msg = what;
    if (rc < 0) {
        char buf[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, buf, sizeof buf);
        msg += ": ";
        msg += buf;
    }
    throw std::runtime_error(msg);
}

} // namespace norvel
