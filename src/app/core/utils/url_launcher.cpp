#include "core/utils/url_launcher.h"

#include <QDesktopServices>

namespace norvel {

bool SystemUrlLauncher::openUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("mailto")))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace norvel
