/*
 * Sorts failures by exception type and code. Only the store's or functions' "unavailable" and
 * "deadline-exceeded" codes, and auth's "network-request-failed", count as transient. Any other
 * code or exception type does not.
 */
#include "services/polling_query.h"

#include "services/auth_exception.h"
#include "services/cloud_functions_client.h"
#include "services/document_store.h"

namespace norvel {

namespace {
bool isTransientCode(const QString &code)
{
    return code == QLatin1String("unavailable") || code == QLatin1String("deadline-exceeded");
}
} // namespace

bool isTransientFailure(const std::exception &e)
{
    if (const auto *store = dynamic_cast<const DocumentStoreException *>(&e))
        return isTransientCode(store->code());
    if (const auto *functions = dynamic_cast<const CloudFunctionsException *>(&e))
        return isTransientCode(functions->code());
    if (const auto *auth = dynamic_cast<const AuthException *>(&e))
        return auth->code() == QLatin1String("network-request-failed");
    return false;
}

} // namespace norvel
