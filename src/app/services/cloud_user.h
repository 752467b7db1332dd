#pragma once

#include <QString>

#include <optional>

namespace norvel {

// The signed-in account as the cloud auth service reports it.
struct CloudUser
{
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> photoUrl;
    bool operator==(const CloudUser &) const = default;
};

// What a completed sign-in answers.
struct UserCredential
{
    CloudUser user;
};

} // namespace norvel
