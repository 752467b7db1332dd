#pragma once

#include "core/utils/url_launcher.h"

namespace norvel {

// Hands the link to the desktop's default handler as one argument; never through a shell.
class DesktopUrlLauncher : public UrlLauncher
{
public:
    bool canLaunch(const QUrl &url) override;
    bool launch(const QUrl &url) override;
};

} // namespace norvel
