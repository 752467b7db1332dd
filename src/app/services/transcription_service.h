#pragma once

#include "services/speech_recognizer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

namespace norvel {

// Turns the platform's speech recognizer into one continuous dictation: restarts it whenever it ends a
// session on its own, until told to stop.
class TranscriptionService : public QObject
{
    Q_OBJECT
public:
    // Without a recognizer, the platform one is used.
    explicit TranscriptionService(std::shared_ptr<SpeechRecognizer> recognizer = {}, QObject *parent = nullptr);
    ~TranscriptionService() override;

    [[nodiscard]] QCoro::Task<bool> initialize();
    // A RecordingLanguage id such as "en_US", or "auto".
    [[nodiscard]] QCoro::Task<void> startListening(QString localeId);
    // Ends the dictation; the trimmed final transcript.
    [[nodiscard]] QCoro::Task<QString> stopListening();
    [[nodiscard]] QCoro::Task<void> dispose();

    QString fullTranscript() const { return finalText + partialText; }
    bool isListening() const { return m_listening; }
    bool isRestarting() const { return m_restarting; }

    QString finalText;
    QString partialText;

    static constexpr int restartDelayMs = 500;

Q_SIGNALS:
    // The running transcript after every result (the transcript stream).
    void transcript(const QString &text);

private:
    [[nodiscard]] QCoro::Task<void> beginSession();
    void onResult(const SpeechRecognitionResult &result);
    [[nodiscard]] QCoro::Task<void> restartListening();

    std::shared_ptr<SpeechRecognizer> m_speech;
    bool m_initialized = false;
    bool m_listening = false;
    bool m_restarting = false;
    QString m_localeId = QStringLiteral("en_US");
};

} // namespace norvel
