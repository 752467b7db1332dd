#include "config/feedback_cadence_notifier.h"

#include "core/utils/log.h"
#include "core/utils/unawaited.h"
#include "services/document_store.h"
#include "services/feedback_service.h"

#include <QGuiApplication>
#include <QPointer>

namespace norvel {

FeedbackCadenceNotifier::FeedbackCadenceNotifier(Fetch fetch) : m_fetch(std::move(fetch))
{
    m_timer.setInterval(pollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &FeedbackCadenceNotifier::poll);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive)
                poll();
        });
    }
    m_timer.start();
    poll();
}

QCoro::Task<std::optional<QVariantMap>> FeedbackCadenceNotifier::fetchFromStore(DocumentStore &store)
{
    const QString path = QStringLiteral("config/feedback_cadence");
    const std::optional<Document> doc = co_await store.get(path);
    if (!doc)
        co_return std::nullopt;
    co_return doc->fields;
}

void FeedbackCadenceNotifier::poll()
{
    if (m_reading || m_ended)
        return;
    unawaited(readOnce());
}

QCoro::Task<void> FeedbackCadenceNotifier::readOnce()
{
    m_reading = true;
    QPointer<FeedbackCadenceNotifier> self(this);
    Fetch fetch = m_fetch;
    std::optional<QVariantMap> data;
    QString transportError;
    QString error;
    try {
        data = co_await fetch();
    } catch (const DocumentStoreException &e) {
        // The store could not be reached: a listener would retry by itself, so the next reading does.
        if (e.code() == QLatin1String("unavailable"))
            transportError = QString::fromUtf8(e.what());
        else
            error = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    m_reading = false;
    if (!transportError.isEmpty()) {
        logLine(QStringLiteral("[Feedback] cadence read failed, will retry: ") + transportError);
        co_return;
    }
    if (!error.isEmpty()) {
        fail(error);
        co_return;
    }
    try {
        const FeedbackCadence cadence = FeedbackCadence::fromFirestore(data);
        FeedbackService::setCadence(cadence);
        setState(AsyncValue<FeedbackCadence>::data(cadence));
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }
}

void FeedbackCadenceNotifier::fail(const QString &error)
{
    m_ended = true;
    m_timer.stop();
    logLine(QStringLiteral("[Feedback] cadence stream failed: ") + error);
    setState(AsyncValue<FeedbackCadence>::error(error));
}

} // namespace norvel
