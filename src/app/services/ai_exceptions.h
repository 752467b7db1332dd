#pragma once

#include <QString>

#include <stdexcept>

namespace norvel {

// A failure of the AI client; what() is the text that is logged or shown.
class AiException : public std::runtime_error
{
public:
    explicit AiException(const QString &message) : std::runtime_error(message.toStdString()) { }
    QString message() const { return QString::fromUtf8(what()); }
};

class CloudAiConsentDeniedException : public AiException
{
public:
    CloudAiConsentDeniedException() : AiException(QStringLiteral("Cloud AI processing was not authorized by the user."))
    { }
};

class CloudAiSignInRequiredException : public AiException
{
public:
    CloudAiSignInRequiredException()
        : AiException(
            QStringLiteral("Cloud AI requires a signed-in account. Sign in with Apple or Google to continue."))
    { }
};

// The request was abandoned by its caller (stage time limit or cancel).
class AiRequestCancelledException : public AiException
{
public:
    AiRequestCancelledException() : AiException(QStringLiteral("Request cancelled")) { }
};

} // namespace norvel
