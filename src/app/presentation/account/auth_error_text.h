#pragma once

#include <QString>

namespace norvel {

// What a failed e-mail sign-in tells the user, in the UI language, by the identity service's reason
// code ("wrong-password", "network-request-failed", …); an unknown or empty code gets a general text.
namespace AuthErrorText {
QString forCode(const QString &code);
} // namespace AuthErrorText

} // namespace norvel
