#pragma once

#include <stdexcept>

namespace norvel {

// Raised into a running stage when its job was cancelled, and by work that stopped because it was told to
// (the message then says which work).
class ProcessingCancelledException : public std::runtime_error
{
public:
    ProcessingCancelledException() : std::runtime_error("Processing cancelled") { }
    explicit ProcessingCancelledException(const std::string &message) : std::runtime_error(message) { }
};

// A stage's time limit or a job's watchdog ran out.
class ProcessingTimeoutException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace norvel
