#pragma once

#include "core/utils/life_token.h"
#include "services/document_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace norvel {

class CloudAuth;

// A version field of the wrong kind in the cloud's version document.
class AppVersionFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The running program's version, as the package information gives it.
class AppVersionService
{
public:
    struct PackageInfo
    {
        QString version; // "1.0.1"
        QString buildNumber; // "12", may be empty
    };

    AppVersionService(CloudAuth &auth, DocumentStore &store) : m_auth(auth), m_store(store) { }

    // The version, then "+" and the build number when there is one ("1.0.1+12"). Throws when the
    // package information cannot be read.
    [[nodiscard]] QCoro::Task<QString> currentVersion();
    // The version without the build number.
    [[nodiscard]] QCoro::Task<QString> currentSemver();
    // The build number as a whole number; 0 when it is not one.
    [[nodiscard]] QCoro::Task<int> currentBuild();

    // Records this copy's version in users/{uid}/meta/app_version; raises max_semver/max_build only
    // when this copy is newer, inside one transaction. Never fails. uid: the account stamped (none: the
    // signed-in user); check runs before the commit, and a refusal skips the stamp.
    [[nodiscard]] QCoro::Task<void> stampVersion(std::optional<QString> uid = std::nullopt, WriteCheck check = {});
    struct KnownVersion
    {
        int build = 0;
        QString semver;
    };
    // The account's highest known version, or none (signed out, no record, a failure). Never fails.
    [[nodiscard]] QCoro::Task<std::optional<KnownVersion>> fetchHighestKnownVersion();
    // True when the account's highest known version is newer than this copy. Never fails.
    [[nodiscard]] QCoro::Task<bool> isForceUpdateRequired();
    // The last max_semver read from the cloud.
    std::optional<QString> maxSemver() const { return m_maxSemver; }

    // Positive when a is newer, negative when b is; the first three numeric pieces count.
    static int compareSemver(const QString &a, const QString &b);

    // Who is signed in (default: the cloud auth service's user); tests may replace it.
    void setUidReaderForTesting(std::function<std::optional<QString>()> reader);

    // Tests replace the platform query (it may throw); nullptr restores it. Forgets what was read.
    void setPackageInfoReaderForTesting(std::function<PackageInfo()> reader);

private:
    PackageInfo ensureInfo();

    // users/{uid}/meta/app_version of that uid, or of the signed-in user without one.
    std::optional<QString> metaDocument(std::optional<QString> uid = std::nullopt) const;

    CloudAuth &m_auth;
    DocumentStore &m_store;
    std::optional<PackageInfo> m_info;
    std::optional<QString> m_maxSemver;
    std::function<std::optional<QString>()> m_uid;
    std::function<PackageInfo()> m_reader;
    LifeToken m_life;
};

} // namespace norvel
