/*
 * Loads whisper.cpp models for the host through an exported C entry point, which checks the
 * interface version and hands back one function-local static backend. Building that backend points
 * whisper.cpp's logging at the caller's LogLine, passing on warnings and errors only. load reads a
 * model file and wraps its context in a WhisperCppModel.
 */
#include "whisper_cpp_backend.h"

#include "whisper_cpp_model.h"

#include <whisper.h>

namespace norvel {

namespace {

// The log hook is registered with a null user pointer, so the caller's callback lives here. The
// backend constructor sets it.
WhisperBackend::LogLine g_log = nullptr;

// whisper.cpp reports everything it does while loading; keep its warnings and errors only.
void whisperLog(ggml_log_level level, const char *text, void *)
{
    if (level != GGML_LOG_LEVEL_WARN && level != GGML_LOG_LEVEL_ERROR)
        return;
    const QString line = QString::fromUtf8(text).trimmed();
    if (!line.isEmpty() && g_log)
        g_log(line);
}

} // namespace

WhisperCppBackend::WhisperCppBackend(LogLine log)
{
    g_log = log;
    whisper_log_set(whisperLog, nullptr);
}

std::unique_ptr<WhisperModel> WhisperCppBackend::load(const QByteArray &path)
{
    whisper_context_params cparams = whisper_context_default_params();
    // Models load for CPU inference only.
    cparams.use_gpu = false;
    whisper_context *context = whisper_init_from_file_with_params(path.constData(), cparams);
    // An unreadable or invalid file gives a null model rather than an exception.
    if (!context)
        return nullptr;
    return std::make_unique<WhisperCppModel>(context);
}

} // namespace norvel

extern "C" Q_DECL_EXPORT norvel::WhisperBackend *norvel_whisper_backend(int interfaceVersion,
                                                                        norvel::WhisperBackend::LogLine log)
{
    // A caller built against another interface version gets null, not a backend whose layout may
    // differ.
    if (interfaceVersion != norvel::WhisperBackend::interfaceVersion)
        return nullptr;
    // The static is built only on the first matching call, so the log callbacks passed in later
    // calls are ignored.
    static norvel::WhisperCppBackend backend(log);
    return &backend;
}
