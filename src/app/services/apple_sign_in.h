#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace norvel {

// What a completed Apple authorization gives.
struct AppleIdCredential
{
    QString identityToken;
    QString authorizationCode;
    std::optional<QString> givenName;
    std::optional<QString> familyName;
};

// An authorization error of Sign in with Apple: code "AuthorizationErrorCode.canceled" when the user
// cancelled, "AuthorizationErrorCode.unknown" (error 1000) when it is not available.
class AppleAuthorizationException : public std::runtime_error
{
public:
    AppleAuthorizationException(QString code, QString message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()),
          m_code(std::move(code)),
          m_message(std::move(message))
    { }
    QString code() const { return m_code; }
    QString message() const { return m_message; }
    bool isCancel() const { return m_code == QLatin1String("AuthorizationErrorCode.canceled"); }

private:
    QString m_code;
    QString m_message;
};

// The platform's Sign in with Apple dialog, asked for the e-mail and full-name scopes.
class AppleSignIn
{
public:
    virtual ~AppleSignIn() = default;
    // Whether this platform can show the dialog at all; the sign-in sheets offer Apple only then.
    virtual bool isAvailable() const { return true; }
    // nonceSha256: the hex SHA-256 of the raw nonce that the identity service later checks.
    // Throws AppleAuthorizationException, or any other exception for a failure of the dialog itself.
    [[nodiscard]] virtual QCoro::Task<AppleIdCredential> authorize(QString nonceSha256) = 0;
};

} // namespace norvel
