/*
 * Supplies the polling query with the cadence read from config/feedback_cadence, every
 * pollIntervalMs and on request. Each read parses the fields with FeedbackCadence::fromFirestore.
 * It then puts the result in force in FeedbackService before returning it.
 */
#include "config/feedback_cadence_notifier.h"

#include "services/document_store.h"
#include "services/feedback_service.h"

namespace norvel {

FeedbackCadenceNotifier::FeedbackCadenceNotifier(DocumentFetch fetch)
    : PollingQuery<FeedbackCadence>([fetch = std::move(fetch)] { return readCadence(fetch); },
                                    QStringLiteral("[Feedback] cadence "), pollIntervalMs,
                                    PollingPolicy{.endsOnError = true})
{ }

QCoro::Task<std::optional<QVariantMap>> FeedbackCadenceNotifier::fetchFromStore(DocumentStore &store)
{
    const QString path = QStringLiteral("config/feedback_cadence");
    const std::optional<Document> doc = co_await store.get(path);
    // A missing document gives nullopt rather than an error, and fromFirestore receives that empty
    // optional.
    if (!doc)
        co_return std::nullopt;
    co_return doc->fields;
}

QCoro::Task<FeedbackCadence> FeedbackCadenceNotifier::readCadence(DocumentFetch fetch)
{
    auto reading = fetch();
    // Exceptions from the fetch propagate to PollingQuery, which is built here with endsOnError.
    const std::optional<QVariantMap> data = co_await std::move(reading);
    const FeedbackCadence cadence = FeedbackCadence::fromFirestore(data);
    // The cadence is put in force on every successful read, even when it has not changed.
    FeedbackService::setCadence(cadence);
    co_return cadence;
}

} // namespace norvel
