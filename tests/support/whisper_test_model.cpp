/*
 * Supplies whisper tests with a model file and sample audio. The model comes from a Python
 * generator found beside the source folder. It is built once per build folder under a temporary
 * name and renamed into place, and later calls return the existing file. writeTestWav lays out a
 * 44-byte PCM header by hand and fills it with a fixed-seed tone, so the same arguments always
 * give the same bytes.
 */
#include "whisper_test_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace norvel::test {

namespace {
QString generatorPath()
{
    const QString tool = QStringLiteral("/tools/gen_ggml_whisper_model.py");
    QStringList roots;
    // An explicit NORVEL_SHARED_DIR is tried first, then the two folders relative to the source.
    if (qEnvironmentVariableIsSet("NORVEL_SHARED_DIR"))
        roots << qEnvironmentVariable("NORVEL_SHARED_DIR");
    // A clone has shared/ beside it; a git worktree one level further up.
    roots << QStringLiteral(NORVEL_SOURCE_DIR "/../shared") << QStringLiteral(NORVEL_SOURCE_DIR "/../../shared");
    for (const QString &root : roots) {
        if (QFileInfo::exists(root + tool))
            return QDir::cleanPath(root + tool);
    }
    throw std::runtime_error("gen_ggml_whisper_model.py not found beside the source folder (set NORVEL_SHARED_DIR)");
}

void putLe(QByteArray &out, quint32 value, int bytes)
{
    // Writes the lowest bytes of value, low byte first. A negative sample cast to quint32 keeps
    // its two's complement low bytes, so a 16-bit -5 comes out right.
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}
} // namespace

QString generatedWhisperModel(const QString &preset)
{
    const QString dir = QStringLiteral(NORVEL_BINARY_DIR "/test-models");
    const QString path = dir + QStringLiteral("/ggml-") + preset + QStringLiteral(".bin");
    // An existing file is returned without any check. Only a finished file ever gets this name,
    // because it arrives by rename.
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(dir);
    // Tests run in parallel: each writes its own file and renames it into place.
    const QString tmp = path + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {generatorPath(), QStringLiteral("--preset"), preset, QStringLiteral("-q"), QStringLiteral("-o"), tmp});
    // waitForFinished also fails when python3 cannot start; ten minutes is the longest a
    // generation may take. In either case the partial output is removed and stderr goes into the
    // message.
    if (!python.waitForFinished(600000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        QFile::remove(tmp);
        throw std::runtime_error(("model generator failed: " + python.readAllStandardError()).toStdString());
    }
    // A rename within one folder replaces the target in one step, so a parallel test sees either
    // no file or a whole one. When two tests generate at once, the later rename wins.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(tmp);
        throw std::runtime_error("cannot move the generated model into place");
    }
    return path;
}

void writeTestWav(const QString &path, double seconds, int sampleRate, int channels, int bitsPerSample)
{
    const int bytesPerSample = bitsPerSample / 8;
    // Fractions of a frame are dropped. One second at 16000 Hz mono 16-bit gives 16000 frames,
    // 32000 data bytes, a RIFF size of 32036 and a 32044-byte file.
    const quint32 frames = quint32(seconds * sampleRate);
    const quint32 dataBytes = frames * quint32(channels * bytesPerSample);
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF");
    putLe(out, 36 + dataBytes, 4);
    out.append("WAVEfmt ");
    putLe(out, 16, 4);
    // Format 1 is plain PCM, followed by channels, rate, byte rate, bytes per frame and bits.
    putLe(out, 1, 2);
    putLe(out, quint32(channels), 2);
    putLe(out, quint32(sampleRate), 4);
    putLe(out, quint32(sampleRate * channels * bytesPerSample), 4);
    putLe(out, quint32(channels * bytesPerSample), 2);
    putLe(out, quint32(bitsPerSample), 2);
    out.append("data");
    putLe(out, dataBytes, 4);
    // The fixed seed makes the noise, and so the whole file, identical on every run.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (quint32 i = 0; i < frames; ++i) {
        // A 220 Hz sine at a fifth of full scale, plus noise with a standard deviation of 0.02.
        const double v = 0.2 * std::sin(2 * M_PI * 220.0 * i / sampleRate) + noise(rng);
        // Clamped to [-1, 1] and scaled to the largest positive sample, 32767 at 16 bits, before
        // rounding.
        const qint32 s = qint32(std::lround(std::clamp(v, -1.0, 1.0) * ((1 << (bitsPerSample - 1)) - 1)));
        // Every channel gets the same sample.
        for (int c = 0; c < channels; ++c)
            putLe(out, quint32(s), bytesPerSample);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        throw std::runtime_error("cannot write the test WAV");
}

} // namespace norvel::test
