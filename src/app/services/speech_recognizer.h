#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace norvel {

// This platform cannot start a listening session.
class SpeechRecognitionUnavailableException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct SpeechRecognitionResult
{
    QString recognizedWords;
    bool finalResult = false;
};

// Options of one listening session.
struct SpeechListenOptions
{
    enum class ListenMode { confirmation, search, dictation };
    bool partialResults = true;
    bool onDeviceOnly = false;
    ListenMode listenMode = ListenMode::dictation;
    std::optional<int> sampleRate; // none: the recognizer's default
    bool cancelOnError = false;
    bool hapticFeedback = false;
    bool autoPunctuation = false;
    int pauseForSeconds = 15;
    int listenForSeconds = 300;
    std::optional<QString> localeId; // none: the recognizer's default
};

// A platform speech recognizer: one session at a time; ends a session on its own after a pause or its limit.
class SpeechRecognizer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SpeechRecognizer() override = default;

    // True when the recognizer can be used; status and errors arrive through the signals afterwards.
    [[nodiscard]] virtual QCoro::Task<bool> initialize() = 0;
    // Starts a session; throws when it cannot.
    [[nodiscard]] virtual QCoro::Task<void> listen(SpeechListenOptions options,
                                                   std::function<void(const SpeechRecognitionResult &)> onResult)
        = 0;
    [[nodiscard]] virtual QCoro::Task<void> stop() = 0;

Q_SIGNALS:
    void statusChanged(const QString &status); // "listening", "notListening", "done"
    void errorOccurred(const QString &errorMsg); // e.g. "error_speech_timeout"
};

// This platform has no speech recognizer: initialisation answers false.
class PlatformSpeechRecognizer final : public SpeechRecognizer
{
    Q_OBJECT
public:
    using SpeechRecognizer::SpeechRecognizer;
    [[nodiscard]] QCoro::Task<bool> initialize() override;
    [[nodiscard]] QCoro::Task<void> listen(SpeechListenOptions options,
                                           std::function<void(const SpeechRecognitionResult &)> onResult) override;
    [[nodiscard]] QCoro::Task<void> stop() override;
};

} // namespace norvel
