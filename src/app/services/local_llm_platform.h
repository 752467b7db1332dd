#pragma once

#include <QCoro/QCoroTask>
#include <QVariant>

#include <stdexcept>

namespace norvel {

// The probe's answer has a shape the service does not read.
class LocalLLMReplyFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The platform's report on its on-device language engines. A call the platform does not offer throws
// MissingPluginException.
class LocalLLMPlatform
{
public:
    virtual ~LocalLLMPlatform() = default;

    // Native code's answer as it came: a map of flags and reasons, or nothing.
    [[nodiscard]] virtual QCoro::Task<QVariant> probe() = 0;
};

} // namespace norvel
