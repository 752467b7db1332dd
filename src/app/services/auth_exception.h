#pragma once

#include <QString>

#include <stdexcept>

namespace norvel {

// A failure of the cloud auth service. code is the service's reason in lower-case words
// ("wrong-password", "email-already-in-use", "user-token-expired", "network-request-failed");
// the text is "[auth/<code>] <message>" and never holds a password, token or address.
class AuthException : public std::runtime_error
{
public:
    explicit AuthException(const std::string &message) : std::runtime_error(message) { }
    AuthException(const QString &code, const QString &message)
        : std::runtime_error((QStringLiteral("[auth/") + code + QStringLiteral("] ") + message).toStdString()),
          m_code(code)
    { }
    QString code() const { return m_code; }

    // The refresh token can never work again: the session has ended.
    bool endsSession() const
    {
        return m_code == QLatin1String("user-token-expired") || m_code == QLatin1String("user-disabled")
            || m_code == QLatin1String("user-not-found") || m_code == QLatin1String("invalid-refresh-token");
    }

private:
    QString m_code;
};

} // namespace norvel
