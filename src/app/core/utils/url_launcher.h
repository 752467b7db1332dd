#pragma once

#include <QUrl>

namespace norvel {

// Opens a web or mail address in the system's browser or mail program. The address is handed over as
// one argument, never through a shell. Tests install a recording fake.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // False when the address was refused or nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;
};

// The desktop's launcher: https and mailto only.
class SystemUrlLauncher : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override;
};

} // namespace norvel
