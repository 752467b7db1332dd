#pragma once

#include "core/utils/url_launcher.h"

#include <QList>
#include <QUrl>

#include <functional>

namespace norvel::test {

// Records every address it is asked to open; onOpen plays the browser.
class RecordingUrlLauncher : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        if (onOpen)
            onOpen(url);
        return succeed;
    }
    QList<QUrl> opened;
    bool succeed = true;
    std::function<void(const QUrl &)> onOpen;
};

} // namespace norvel::test
