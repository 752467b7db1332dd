#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace norvel::test {

// Sample data and outside tools for audio tests.
struct AudioFixtures
{
    // 16-bit mono samples: `seconds` of a sine at `amplitude` (0..1), or silence when amplitude is 0.
    static QByteArray tone(double seconds, int sampleRate, double amplitude, double hz = 440.0);
    // Runs a program and answers its standard output (trimmed); empty on failure.
    static QString run(const QString &program, const QStringList &args, int timeoutMs = 30000);
    // Speech made by espeak-ng into `path`; false when it could not be made.
    static bool speak(const QString &text, const QString &path);
    // Plays a file into the virtual microphone in real time, running the event loop until it has been played.
    static bool playIntoMic(const QString &path);
    // RMS (0..1) of a 16-bit PCM buffer.
    static double rms(const QByteArray &pcm16);
};

} // namespace norvel::test
