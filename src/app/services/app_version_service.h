#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace norvel {

// The running program's version, as the package information gives it.
class AppVersionService
{
public:
    struct PackageInfo
    {
        QString version;     // "1.0.1"
        QString buildNumber; // "12", may be empty
    };

    static AppVersionService &instance();

    // The version, then "+" and the build number when there is one ("1.0.1+12"). Throws when the
    // package information cannot be read.
    [[nodiscard]] QCoro::Task<QString> currentVersion();
    // The version without the build number.
    [[nodiscard]] QCoro::Task<QString> currentSemver();
    // The build number as a whole number; 0 when it is not one.
    [[nodiscard]] QCoro::Task<int> currentBuild();

    // Tests replace the platform query (it may throw); nullptr restores it. Forgets what was read.
    void setPackageInfoReaderForTesting(std::function<PackageInfo()> reader);

private:
    AppVersionService() = default;
    PackageInfo ensureInfo();

    std::optional<PackageInfo> m_info;
    std::function<PackageInfo()> m_reader;
};

} // namespace norvel
