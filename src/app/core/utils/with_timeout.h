#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <exception>
#include <memory>

namespace norvel {

namespace detail {
class TimeoutRace : public QObject
{
    Q_OBJECT
public:
    bool settled = false;
    bool finished = false;
    std::exception_ptr error;
    void settle()
    {
        if (settled)
            return;
        settled = true;
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};
} // namespace detail

// Waits for the task at most limitMs. Answers true when it finished in time (its failure is rethrown),
// false when the limit passed first. A task that times out is not cancelled: it runs on unobserved.
[[nodiscard]] inline QCoro::Task<bool> withTimeout(QCoro::Task<void> task, int limitMs)
{
    auto race = std::make_shared<detail::TimeoutRace>();
    auto runner = [](QCoro::Task<void> t, std::shared_ptr<detail::TimeoutRace> r) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
            if (!r->settled)
                r->finished = true;
        } catch (...) {
            if (!r->settled) {
                r->finished = true;
                r->error = std::current_exception();
            }
        }
        r->settle();
    };
    runner(std::move(task), race); // detached: it keeps running after a time-out
    if (!race->settled) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, race.get(), [r = race.get()] { r->settle(); });
        timer.start(limitMs);
        co_await qCoro(race.get(), &detail::TimeoutRace::done);
    }
    if (race->error)
        std::rethrow_exception(race->error);
    co_return race->finished;
}

} // namespace norvel
