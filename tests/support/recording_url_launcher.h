#pragma once

#include "core/utils/url_launcher.h"

#include <QList>
#include <QUrl>

#include <functional>

namespace norvel::test {

// Records every address it is asked to open; onOpen plays the browser. A launcher told to fail tells its
// failure handler, as the desktop's does.
class RecordingUrlLauncher : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        if (onOpen)
            onOpen(url);
        if (!succeed && failureHandler())
            failureHandler()(url);
        return succeed;
    }
    bool openLocalFile(const QString &path) override { return openUrl(QUrl::fromLocalFile(path)); }
    QList<QUrl> opened;
    bool succeed = true;
    std::function<void(const QUrl &)> onOpen;
};

} // namespace norvel::test
