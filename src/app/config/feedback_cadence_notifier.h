#pragma once

#include "core/utils/async_value.h"
#include "core/utils/notifier.h"
#include "services/feedback_cadence.h"

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace norvel {

class DocumentStore;

// The cadence of config/feedback_cadence, kept current by reading the document every minute and when
// the window becomes active (the store's REST format has no listener). Publishes only when the cadence
// changed, and puts each one in force through FeedbackService. A malformed document ends the reading
// with an error and the last good cadence stays in force; a transport failure only skips that reading.
class FeedbackCadenceNotifier : public Notifier<AsyncValue<FeedbackCadence>>
{
public:
    static constexpr int pollIntervalMs = 60000;
    // The document's data, or nothing when it does not exist. Throws on failure.
    using Fetch = std::function<QCoro::Task<std::optional<QVariantMap>>()>;

    explicit FeedbackCadenceNotifier(Fetch fetch);

    // Reads the document now unless a reading is already under way.
    void poll();
    bool isPolling() const { return m_timer.isActive(); }
    [[nodiscard]] static QCoro::Task<std::optional<QVariantMap>> fetchFromStore(DocumentStore &store);

private:
    [[nodiscard]] QCoro::Task<void> readOnce();
    void fail(const QString &error);

    Fetch m_fetch;
    QTimer m_timer;
    bool m_reading = false;
    bool m_ended = false;
};

} // namespace norvel
