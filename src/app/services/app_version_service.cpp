#include "services/app_version_service.h"

namespace norvel {

AppVersionService &AppVersionService::instance()
{
    static AppVersionService service;
    return service;
}

void AppVersionService::setPackageInfoReaderForTesting(std::function<PackageInfo()> reader)
{
    m_reader = std::move(reader);
    m_info.reset();
}

AppVersionService::PackageInfo AppVersionService::ensureInfo()
{
    // Kept once read; a failed read is tried again next time.
    if (!m_info)
        m_info = m_reader ? m_reader() : PackageInfo{QStringLiteral(NORVEL_VERSION), QStringLiteral(NORVEL_BUILD_NUMBER)};
    return *m_info;
}

QCoro::Task<QString> AppVersionService::currentVersion()
{
    const PackageInfo info = ensureInfo();
    co_return info.buildNumber.isEmpty() ? info.version : info.version + QLatin1Char('+') + info.buildNumber;
}

QCoro::Task<QString> AppVersionService::currentSemver()
{
    co_return ensureInfo().version;
}

QCoro::Task<int> AppVersionService::currentBuild()
{
    bool ok = false;
    const int build = ensureInfo().buildNumber.toInt(&ok);
    co_return ok ? build : 0;
}

} // namespace norvel
