#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace norvel {

// whisper.cpp, in the module `norvel_whisper_module`: loaded by the first transcription, not at start-up.
// WhisperEngine is the caller.

// One whisper.cpp call's settings (see WhisperEngine::transcribeNow for how the request maps onto them).
struct WhisperCall
{
    int threads = 1;
    QByteArray language; // a two-letter code or "auto"
    bool (*abort)(void *) = nullptr; // polled by whisper.cpp; true stops the call
    void *abortData = nullptr;
};

// A loaded model (a whisper context). Used by one thread at a time.
class WhisperModel
{
public:
    virtual ~WhisperModel() = default;
    // whisper.cpp's result code (0: done); `text` gets the segments' text joined.
    virtual int transcribe(const float *samples, int count, const WhisperCall &call, QString &text) = 0;
};

class WhisperBackend
{
public:
    using LogLine = void (*)(const QString &line);

    virtual ~WhisperBackend() = default;
    // nullptr when the file is no model whisper.cpp can load.
    virtual std::unique_ptr<WhisperModel> load(const QByteArray &path) = 0;

    // The module's backend, loaded on the first call; nullptr with the reason in `error`.
    static WhisperBackend *get(QString *error = nullptr);

    static constexpr int interfaceVersion = 1;
    static constexpr auto moduleName = "norvel_whisper_module";
    static constexpr auto entryName = "norvel_whisper_backend";
};

} // namespace norvel

// The module's entry: the backend (whisper.cpp's warnings and errors go to `log`), or nullptr when
// `interfaceVersion` is not the module's.
extern "C" {
using NorvelWhisperBackendEntry
    = norvel::WhisperBackend *(*)(int interfaceVersion, norvel::WhisperBackend::LogLine log);
}
