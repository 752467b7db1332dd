#pragma once

#include "core/utils/url_launcher.h"

#include <QList>

namespace norvel::test {

// Records the links it is asked to open; `handlerAvailable` false plays a desktop without a handler.
class RecordingUrlLauncher : public UrlLauncher
{
public:
    bool canLaunch(const QUrl &url) override { return handlerAvailable && isAllowed(url); }
    bool launch(const QUrl &url) override
    {
        if (!isAllowed(url))
            return false;
        launched << url;
        return true;
    }

    QList<QUrl> launched;
    bool handlerAvailable = true;
};

} // namespace norvel::test
