/*
 * Builds 16-bit PCM test signals, measures their RMS, and wraps external tools (espeak-ng, paplay,
 * pactl, sh) run through QProcess. SuspendedMic pairs a pactl suspend of the virtual source with a
 * background shell that resumes it after a delay. resume() kills that shell first, then resumes
 * directly only if the suspend had succeeded, so it can run twice harmlessly.
 */
#include "audio_fixtures.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cmath>

namespace norvel::test {

QByteArray AudioFixtures::tone(double seconds, int sampleRate, double amplitude, double hz)
{
    // Sample count is seconds × rate, rounded, at 2 bytes each: 0.5 s at 16000 Hz gives 8000
    // samples, or 16000 bytes. The buffer starts zeroed, so amplitude 0 skips the loop and leaves
    // silence. At amplitude 1 the peak is 32767, which still fits qint16.
    const qint64 n = qint64(std::llround(seconds * sampleRate));
    QByteArray out(n * 2, '\0');
    auto *s = reinterpret_cast<qint16 *>(out.data());
    if (amplitude > 0)
        for (qint64 i = 0; i < n; ++i)
            s[i] = qint16(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * hz * double(i) / sampleRate)));
    return out;
}

QString AudioFixtures::run(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    // Any timeout, crash or non-zero exit gives an empty string, the same as a program that
    // printed nothing.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool AudioFixtures::speak(const QString &text, const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, text});
    // waitForFinished is false when the program never started, so a missing espeak-ng also gives
    // false.
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

bool AudioFixtures::playIntoMic(const QString &path)
{
    // The event loop keeps running meanwhile, so a recorder in this process keeps reading.
    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    p.start(QStringLiteral("paplay"), {QStringLiteral("--device=norvel_speaker"), path});
    loop.exec();
    // If the 120 s timer ended the loop first, the process is still running and the result is
    // false; a start failure ends the loop through errorOccurred.
    return p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

SuspendedMic::SuspendedMic(int rescueMs)
{
    // Records whether pactl succeeded, so resume() only undoes a suspend that really happened.
    m_suspended
        = QProcess::execute(QStringLiteral("pactl"),
                            {QStringLiteral("suspend-source"), QStringLiteral("norvel_mic"), QStringLiteral("1")})
        == 0;
    // The delay is passed to sleep in seconds, e.g. rescueMs 5000 gives "sleep 5". The rescue
    // starts even if the suspend failed.
    m_rescue.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep %1; pactl suspend-source norvel_mic 0").arg(rescueMs / 1000.0)});
}

SuspendedMic::~SuspendedMic()
{
    resume();
}

void SuspendedMic::resume()
{
    // The rescue shell is killed first so it cannot resume the source later, during another test;
    // clearing m_suspended lets the destructor skip pactl after an explicit resume().
    m_rescue.kill();
    m_rescue.waitForFinished();
    if (m_suspended)
        QProcess::execute(QStringLiteral("pactl"),
                          {QStringLiteral("suspend-source"), QStringLiteral("norvel_mic"), QStringLiteral("0")});
    m_suspended = false;
}

double AudioFixtures::rms(const QByteArray &pcm16)
{
    // Samples are divided by 32768, so a buffer of constant 16384 gives 0.5. An empty or 1-byte
    // buffer has no whole sample and returns 0 rather than dividing by zero.
    const auto *s = reinterpret_cast<const qint16 *>(pcm16.constData());
    const qint64 n = pcm16.size() / 2;
    if (n == 0)
        return 0;
    double sum = 0;
    for (qint64 i = 0; i < n; ++i)
        sum += (s[i] / 32768.0) * (s[i] / 32768.0);
    return std::sqrt(sum / n);
}

} // namespace norvel::test
