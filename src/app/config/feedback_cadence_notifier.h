#pragma once

#include "services/feedback_cadence.h"
#include "services/polling_query.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace norvel {

class DocumentStore;

// The cadence of config/feedback_cadence, kept current by reading the document every minute and when
// the window becomes active (the store's REST format has no listener). Publishes only when the cadence
// changed, and puts each one in force through FeedbackService. A malformed document or a refused read
// ends the reading with an error and the last good cadence stays in force; a transport failure only
// skips that reading.
class FeedbackCadenceNotifier : public PollingQuery<FeedbackCadence>
{
public:
    static constexpr int pollIntervalMs = 60000;
    // The document's data, or nothing when it does not exist. Throws on failure.
    using DocumentFetch = std::function<QCoro::Task<std::optional<QVariantMap>>()>;

    explicit FeedbackCadenceNotifier(DocumentFetch fetch);

    // Reads the document now unless the reading has ended.
    void poll() { refresh(); }
    bool isPolling() const { return !hasEnded(); }
    [[nodiscard]] static QCoro::Task<std::optional<QVariantMap>> fetchFromStore(DocumentStore &store);

private:
    [[nodiscard]] static QCoro::Task<FeedbackCadence> readCadence(DocumentFetch fetch);
};

} // namespace norvel
