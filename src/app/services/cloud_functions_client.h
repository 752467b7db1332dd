#pragma once

#include "core/utils/cancel_token.h"
#include "services/rest_call.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>

#include <stdexcept>

namespace norvel {

class CloudAuth;

// A failure of a callable function; code is the lower-case name ("unauthenticated", "deadline-exceeded").
class CloudFunctionsException : public std::runtime_error
{
public:
    CloudFunctionsException(const QString &code, const QString &message);
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// Calls the default app's callable functions over HTTPS: POST {functions base}/{name} with {"data": ...},
// the signed-in user's ID token as bearer, and the answer's "result".
class CloudFunctionsClient
{
public:
    // A reply over maxReplyBytes or cut off fails ("resource-exhausted", "unavailable"), as does one without
    // "result" ("internal").
    [[nodiscard]] static QCoro::Task<QJsonValue> call(CloudAuth &auth, QString name, QJsonValue data, int timeoutMs,
                                                      CancelToken cancel = {},
                                                      qint64 maxReplyBytes = RestCall::defaultMaxReplyBytes);

    // The lower-case code for an HTTP status without an error body.
    static QString codeForHttpStatus(int status);
};

} // namespace norvel
