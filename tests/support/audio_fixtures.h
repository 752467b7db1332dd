#pragma once

#include <QByteArray>
#include <QProcess>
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

// The virtual microphone suspended as `pactl suspend-source` leaves it, until resume() or the end of the
// scope. A process of its own resumes it after rescueMs in any case, so that a test the suspended input
// blocks still comes to an end.
class SuspendedMic
{
public:
    explicit SuspendedMic(int rescueMs);
    ~SuspendedMic();
    bool suspended() const { return m_suspended; }
    void resume();

private:
    QProcess m_rescue;
    bool m_suspended = false;
};

} // namespace norvel::test
