/*
 * Declares a WhisperModel that takes over one already-loaded whisper.cpp context and frees it on
 * destruction. Copying is deleted so that only one object ever frees it.
 */
#pragma once

#include "services/whisper_backend.h"

struct whisper_context;

namespace norvel {

// A whisper.cpp context.
class WhisperCppModel final : public WhisperModel
{
public:
    explicit WhisperCppModel(whisper_context *context) : m_context(context) { }
    ~WhisperCppModel() override;
    WhisperCppModel(const WhisperCppModel &) = delete;
    WhisperCppModel &operator=(const WhisperCppModel &) = delete;

    int transcribe(const float *samples, int count, const WhisperCall &call, QString &text) override;

private:
    whisper_context *m_context;
};

} // namespace norvel
