/*
 * Mirrors the whisper service's model download into notifier state. A check started at
 * construction marks the model downloaded when it is ready. download() forwards each service state
 * change while it runs.
 */
#include "config/whisper_download_notifier.h"

#include "services/whisper_service.h"

namespace norvel {

WhisperDownloadNotifier::WhisperDownloadNotifier(WhisperService &service, QObject *parent)
    : Notifier<WhisperDownloadStatus>(WhisperDownloadStatus{}, parent), m_service(&service)
{
    // The pointers are guarded because the check finishes after the constructor returns, and
    // either object may be gone by then.
    [](QPointer<WhisperDownloadNotifier> self, QPointer<WhisperService> svc) -> QCoro::Task<void> {
        const bool ready = co_await svc->isModelReady();
        if (self && ready)
            self->setState({WhisperDownloadState::downloaded, 1.0, std::nullopt});
    }(this, m_service);
}

WhisperDownloadNotifier::~WhisperDownloadNotifier()
{
    // Clears the callback so the service does not call into a destroyed notifier.
    if (m_service)
        m_service->setOnStateChanged({});
}

QCoro::Task<void> WhisperDownloadNotifier::download()
{
    QPointer<WhisperDownloadNotifier> self(this);
    QPointer<WhisperService> service = m_service;
    if (!service)
        co_return;
    service->setOnStateChanged([this, service] {
        setState({service->state(), service->progress(), service->error()});
    });
    co_await service->downloadModel();
    if (self && service)
        service->setOnStateChanged({});
}

} // namespace norvel
