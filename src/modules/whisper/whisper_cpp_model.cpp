/*
 * Runs whisper.cpp over one buffer of float samples, using the context this model owns. Every
 * segment's text is joined into a single string, with timestamps and language detection off.
 */
#include "whisper_cpp_model.h"

#include <whisper.h>

namespace norvel {

// The model owns its context from construction and frees it here.
WhisperCppModel::~WhisperCppModel()
{
    whisper_free(m_context);
}

int WhisperCppModel::transcribe(const float *samples, int count, const WhisperCall &call, QString &text)
{
    // Decoding is greedy (whisper.cpp's default for this entry point); the rest as WhisperEngine asks.
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = call.threads;
    params.translate = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.print_special = false;
    params.no_timestamps = true;
    params.split_on_word = true;
    params.tdrz_enable = false;
    // This borrows call.language's bytes, so call must outlive whisper_full.
    params.language = call.language.constData();
    params.detect_language = false;
    // Lets the caller stop a long run through its own callback and data.
    params.abort_callback = call.abort;
    params.abort_callback_user_data = call.abortData;

    const int rc = whisper_full(m_context, params, samples, count);
    // Cleared before rc is checked, so a failed run leaves text empty rather than stale.
    text.clear();
    if (rc == 0) {
        const int segments = whisper_full_n_segments(m_context);
        for (int i = 0; i < segments; ++i)
            text += QString::fromUtf8(whisper_full_get_segment_text(m_context, i));
    }
    return rc;
}

} // namespace norvel
