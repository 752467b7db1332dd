#pragma once

#include "core/utils/async_value.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/notifier.h"
#include "core/utils/unawaited.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <functional>
#include <optional>

namespace norvel {

// True for a failure that says only that the service could not be reached for now (the document store's or
// the functions' "unavailable" and "deadline-exceeded", the auth service's network failure): a listener
// retries those by itself and never reports them.
bool isTransientFailure(const std::exception &e);

struct PollingPolicy
{
    static constexpr int defaultUnreachableAfterMs = 10000;
    static constexpr int defaultRetryWhileLoadingMs = 3000;

    // An error that is published also ends the query, as it ends a listener's stream.
    bool endsOnError = false;
    // Transient failures before the first answer are published too once they have gone on for
    // unreachableAfterMs (the query goes on polling), so a view that waits for the first answer can say
    // that nothing could be loaded instead of loading for ever. One refused request is no reason to say
    // so: until then the query stays loading and tries again after retryWhileLoadingMs rather than at the
    // next poll. The time counts on Clock from the start of the first failed try, with no answer since.
    bool reportsUnreachableAtFirst = false;
    int unreachableAfterMs = defaultUnreachableAfterMs;
    int retryWhileLoadingMs = defaultRetryWhileLoadingMs;
};

// A live query over a store whose wire format has no listener: it asks on a timer and whenever the
// program becomes the active application, and publishes only when the answer differs from the last
// one (T needs ==). Loading until the first answer. Polls never overlap: one asked for while another
// runs follows it. `loaded` is emitted after every poll.
//
// Failures are taken as a listener takes them: a transient one (isTransientFailure) is logged and the
// next poll tries again, the last answer staying published; any other publishes its error text. With
// PollingPolicy::endsOnError such an error ends the query: no further polls. With
// PollingPolicy::reportsUnreachableAtFirst transient failures with no answer yet are published as well,
// once they have lasted a while.
//
//   PollingQuery<QList<Item>> items([svc] { return svc->fetchItems(); }, QStringLiteral("[Items] "));
//   connect(&items, &NotifierBase::changed, ...);   // items.state() is an AsyncValue
//
// The fetch must not be a capturing coroutine lambda (its captures would die with a rebuilt function
// object); let it call a coroutine that takes what it needs as parameters.
template<class T>
class PollingQuery : public Notifier<AsyncValue<T>>
{
public:
    static constexpr int defaultIntervalMs = 60000;
    using Fetch = std::function<QCoro::Task<T>()>;

    PollingQuery(Fetch fetch, QString logTag, int intervalMs = defaultIntervalMs, PollingPolicy policy = {})
        : m_fetch(std::move(fetch)), m_logTag(std::move(logTag)), m_policy(policy)
    {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { refresh(); });
        m_retry.setSingleShot(true);
        m_retry.setInterval(m_policy.retryWhileLoadingMs);
        QObject::connect(&m_retry, &QTimer::timeout, this, [this] { refresh(); });
        if (auto *app = qobject_cast<QGuiApplication *>(qApp)) {
            QObject::connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
                if (s == Qt::ApplicationActive)
                    refresh();
            });
        }
        m_timer.start();
        refresh();
    }

    // Polls now (or right after the poll under way); nothing once an error has ended the query.
    void refresh()
    {
        if (m_ended)
            return;
        if (m_running) {
            m_again = true;
            return;
        }
        m_running = true;
        unawaited(run(QPointer<NotifierBase>(this), this, m_fetch));
    }

    int pollCount() const { return m_polls; }
    bool hasEnded() const { return m_ended; }
    QTimer &timer() { return m_timer; }
    // The early try after a transient failure while loading (PollingPolicy::reportsUnreachableAtFirst).
    QTimer &retryTimer() { return m_retry; }

private:
    [[nodiscard]] static QCoro::Task<void> run(QPointer<NotifierBase> alive, PollingQuery *self, Fetch fetch)
    {
        bool again = true;
        while (again) {
            self->m_retry.stop(); // this poll is the early try
            AsyncValue<T> next;
            bool transient = false;
            const qint64 startedMs = Clock::nowMs();
            try {
                auto task = fetch();
                T value = co_await std::move(task);
                next = AsyncValue<T>::data(std::move(value));
            } catch (const std::exception &e) {
                transient = isTransientFailure(e);
                next = AsyncValue<T>::error(QString::fromUtf8(e.what()));
            } catch (...) {
                next = AsyncValue<T>::error(QStringLiteral("unknown error"));
            }
            if (!alive)
                co_return;
            ++self->m_polls;
            if (transient) {
                logLine(self->m_logTag + QStringLiteral("query failed, will retry: ") + next.errorText());
                if (!self->m_failingSinceMs)
                    self->m_failingSinceMs = startedMs;
                if (self->m_policy.reportsUnreachableAtFirst && self->state().isLoading()) {
                    if (Clock::nowMs() - *self->m_failingSinceMs >= self->m_policy.unreachableAfterMs)
                        self->setState(std::move(next));
                    else
                        self->m_retry.start();
                }
            } else {
                self->m_failingSinceMs.reset();
                if (next.hasError() && next != self->state())
                    logLine(self->m_logTag + QStringLiteral("query failed: ") + next.errorText());
                if (next.hasError() && self->m_policy.endsOnError) {
                    self->m_ended = true;
                    self->m_timer.stop();
                }
                self->setState(std::move(next)); // publishes only a change
            }
            Q_EMIT self->loaded();
            if (!alive)
                co_return;
            again = self->m_again && !self->m_ended;
            self->m_again = false;
        }
        self->m_running = false;
    }

    Fetch m_fetch;
    QString m_logTag;
    PollingPolicy m_policy;
    QTimer m_timer;
    QTimer m_retry;
    std::optional<qint64> m_failingSinceMs; // start of the first of the transient failures in a row
    bool m_running = false;
    bool m_again = false;
    bool m_ended = false;
    int m_polls = 0;
};

} // namespace norvel
