/*
 * Maps an identity service reason code to a translated message by exact comparison against a fixed
 * set of known codes.
 */
#include "presentation/account/auth_error_text.h"

#include "core/l10n/app_tr.h"

#include <initializer_list>

namespace norvel::AuthErrorText {

QString forCode(const QString &code)
{
    // True when code equals any entry; the comparison is exact and case-sensitive, so
    // "Wrong-Password" would not match.
    const auto is = [&code](std::initializer_list<QLatin1StringView> codes) {
        for (QLatin1StringView c : codes)
            if (code == c)
                return true;
        return false;
    };
    if (is({QLatin1StringView("network-request-failed")}))
        return AppTr::t(QStringLiteral("authErrorNetwork"));
    // Several codes can share one message, as here, where two credential codes both give the
    // wrong-credentials text.
    if (is({QLatin1StringView("wrong-password"), QLatin1StringView("invalid-credential")}))
        return AppTr::t(QStringLiteral("authErrorWrongCredentials"));
    if (is({QLatin1StringView("user-not-found")}))
        return AppTr::t(QStringLiteral("authErrorNoAccount"));
    if (is({QLatin1StringView("invalid-email")}))
        return AppTr::t(QStringLiteral("authErrorInvalidEmail"));
    if (is({QLatin1StringView("email-already-in-use")}))
        return AppTr::t(QStringLiteral("authErrorEmailInUse"));
    if (is({QLatin1StringView("weak-password"), QLatin1StringView("missing-password")}))
        return AppTr::t(QStringLiteral("authErrorWeakPassword"));
    if (is({QLatin1StringView("user-disabled")}))
        return AppTr::t(QStringLiteral("authErrorUserDisabled"));
    if (is({QLatin1StringView("too-many-requests")}))
        return AppTr::t(QStringLiteral("authErrorTooManyRequests"));
    if (is({QLatin1StringView("operation-not-allowed")}))
        return AppTr::t(QStringLiteral("authErrorNotAllowed"));
    // The checks run in order and return at the first match, so only a code outside every list
    // reaches this line.
    return AppTr::t(QStringLiteral("authErrorUnknown"));
}

} // namespace norvel::AuthErrorText
