#pragma once

#include <QString>

#include <stdexcept>

namespace norvel {

// A failure of the AI client; what() is the text that is logged or shown.
class AiError : public std::runtime_error
{
public:
    explicit AiError(const QString &message) : std::runtime_error(message.toStdString()) { }
    QString message() const { return QString::fromUtf8(what()); }
};

class CloudAiConsentDeniedException : public AiError
{
public:
    CloudAiConsentDeniedException() : AiError(QStringLiteral("Cloud AI processing was not authorized by the user.")) { }
};

class CloudAiSignInRequiredException : public AiError
{
public:
    CloudAiSignInRequiredException()
        : AiError(QStringLiteral("Cloud AI requires a signed-in account. Sign in with Apple or Google to continue."))
    { }
};

// The request was abandoned by its caller (stage time limit or cancel).
class AiRequestCancelled : public AiError
{
public:
    AiRequestCancelled() : AiError(QStringLiteral("Request cancelled")) { }
};

} // namespace norvel
