/*
 * Registers the providers behind sharing, link opening and the clipboard. The share service is
 * built from whatever sink, launcher and clipboard the same container provides. The placeholder
 * sink fails every share with SharingUnavailableException.
 */
#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/share_sink.h"
#include "core/utils/system_clipboard.h"
#include "core/utils/url_launcher.h"
#include "services/share_service.h"

#include <stdexcept>

namespace norvel {

// Web and mail links (https and mailto only).
inline const Provider<UrlLauncher> urlLauncherProvider{
    "urlLauncherProvider", [](ProviderContainer &) { return std::make_shared<SystemUrlLauncher>(); }};

inline const Provider<Clipboard> clipboardProvider{
    "clipboardProvider", [](ProviderContainer &) { return std::make_shared<SystemClipboard>(); }};

// The share sink needs a window; the entry installs the desktop one. Without it a share fails plainly.
class NoShareSink : public ShareSink
{
public:
    // The co_return makes this a coroutine, so the exception is carried by the returned task and
    // reaches the caller when the task is awaited, not at the call itself.
    [[nodiscard]] QCoro::Task<void> shareFiles(QStringList, QString, QString, std::optional<QRect>) override
    {
        throw SharingUnavailableException("Sharing is not available here");
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> shareText(QString, std::optional<QRect>) override
    {
        throw SharingUnavailableException("Sharing is not available here");
        co_return;
    }
};
inline const Provider<ShareSink> shareSinkProvider{"shareSinkProvider",
                                                   [](ProviderContainer &) { return std::make_shared<NoShareSink>(); }};

// Reading the three providers here builds each one first if it does not exist yet, so the service
// is always given the container's instances.
inline const Provider<ShareService> shareServiceProvider{"shareServiceProvider", [](ProviderContainer &c) {
                                                             return std::make_shared<ShareService>(
                                                                 c.read(shareSinkProvider), c.read(urlLauncherProvider),
                                                                 c.read(clipboardProvider));
                                                         }};

} // namespace norvel
