#pragma once

#include "core/utils/notifier.h"
#include "core/utils/whisper_download_status.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace norvel {

class WhisperService;

// Mirrors the on-device model's download status for the capture screen's banner.
class WhisperDownloadNotifier : public Notifier<WhisperDownloadStatus>
{
    Q_OBJECT
public:
    // Checks at once whether the model is on the device.
    explicit WhisperDownloadNotifier(WhisperService &service, QObject *parent = nullptr);
    ~WhisperDownloadNotifier() override;

    // Runs a model download and publishes every state and progress change the service reports.
    [[nodiscard]] QCoro::Task<void> download();

private:
    QPointer<WhisperService> m_service;
};

} // namespace norvel
