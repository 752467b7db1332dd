#pragma once

#include "services/media_codecs.h"

namespace norvel {

// Decodes any audio file FFmpeg reads into 16 kHz mono 16-bit samples handed to `sink`; the reason on
// failure, empty on success.
QString decodeToPcm16kMono(const QString &inputPath, const PcmSink &sink);

} // namespace norvel
