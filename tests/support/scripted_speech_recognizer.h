/*
 * A speech recognizer that a test drives by hand. listen keeps the callback; partial and final
 * pass words to it with false or true as the second field, until stop clears it. status and error
 * emit the base class signals, and the public fields set what initialize answers, make listen
 * throw and collect every call.
 */
#pragma once

#include "services/speech_recognizer.h"

#include <QStringList>

namespace norvel::test {

// A recognizer whose results, status changes and errors the test sends; records every call.
class ScriptedSpeechRecognizer : public SpeechRecognizer
{
    Q_OBJECT
public:
    QCoro::Task<bool> initialize() override;
    QCoro::Task<void> listen(SpeechListenOptions options,
                             std::function<void(const SpeechRecognitionResult &)> onResult) override;
    QCoro::Task<void> stop() override;

    // Does nothing before listen or after stop, so words sent then reach no one.
    void partial(const QString &words)
    {
        if (m_onResult)
            m_onResult({words, false});
    }
    void final(const QString &words)
    {
        if (m_onResult)
            m_onResult({words, true});
    }
    void status(const QString &s) { Q_EMIT statusChanged(s); }
    void error(const QString &e) { Q_EMIT errorOccurred(e); }

    bool available = true;
    // When not empty, listen throws with this text as its message.
    QString failListenWith;
    int initializeCalls = 0;
    QList<SpeechListenOptions> listens;
    QList<qint64> listenTimesMs; // monotonic
    QList<qint64> stopTimesMs;
    QStringList calls;

private:
    std::function<void(const SpeechRecognitionResult &)> m_onResult;
};

} // namespace norvel::test
