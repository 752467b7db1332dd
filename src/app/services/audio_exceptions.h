#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace norvel {

// An audio file that could not be found, read, written, cut or converted; the text names the file and
// the reason, as logged or shown.
class AudioFileException : public std::runtime_error
{
public:
    explicit AudioFileException(const char *message) : std::runtime_error(message) { }
    explicit AudioFileException(const std::string &message) : std::runtime_error(message) { }
    explicit AudioFileException(const QString &message) : std::runtime_error(message.toStdString()) { }
};

// The microphone could not be started: no input device, a format it cannot give, or a recording that
// already runs.
class AudioInputException : public std::runtime_error
{
public:
    explicit AudioInputException(const char *message) : std::runtime_error(message) { }
    explicit AudioInputException(const std::string &message) : std::runtime_error(message) { }
    explicit AudioInputException(const QString &message) : std::runtime_error(message.toStdString()) { }
};

} // namespace norvel
