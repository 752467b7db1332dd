#include "core/utils/desktop_url_launcher.h"

#include "core/utils/log.h"

#include <QDesktopServices>

namespace norvel {

bool DesktopUrlLauncher::canLaunch(const QUrl &url)
{
    return isAllowed(url);
}

bool DesktopUrlLauncher::launch(const QUrl &url)
{
    if (!isAllowed(url)) {
        logLine(QStringLiteral("[Share] refused to open a link of scheme ") + url.scheme());
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace norvel
