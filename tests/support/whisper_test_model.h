#pragma once

#include <QString>

namespace norvel::test {

// A whisper model file with random weights in the layout whisper.cpp loads, made by the project's
// generator (shared/tools/gen_ggml_whisper_model.py beside the repository) on first use and kept in the
// build folder. preset: "tiny-test" (about 7 MB, for tests) or "base" (the base model's shapes).
// Returns the path; throws std::runtime_error when the generator is missing or fails.
QString generatedWhisperModel(const QString &preset = QStringLiteral("tiny-test"));

// Writes a PCM WAV of the given length: a quiet tone with some noise, so the encoder has something to
// chew on. The defaults are what the whisper service accepts.
void writeTestWav(const QString &path, double seconds, int sampleRate = 16000, int channels = 1,
                  int bitsPerSample = 16);

} // namespace norvel::test
