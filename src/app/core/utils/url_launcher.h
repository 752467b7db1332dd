#pragma once

#include <QUrl>

namespace norvel {

// Opens web and mail links with the user's default programs.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    // Only https and mailto links are ever opened.
    static bool isAllowed(const QUrl &url)
    {
        return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("mailto"));
    }

    virtual bool canLaunch(const QUrl &url) = 0;
    // False when the platform could not open it.
    virtual bool launch(const QUrl &url) = 0;
};

} // namespace norvel
