#pragma once

#include "services/whisper_backend.h"

namespace norvel {

// Loads whisper.cpp models; the module's one backend.
class WhisperCppBackend final : public WhisperBackend
{
public:
    explicit WhisperCppBackend(LogLine log);
    std::unique_ptr<WhisperModel> load(const QByteArray &path) override;
};

} // namespace norvel
