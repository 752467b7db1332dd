#pragma once

#include "core/utils/cancel_token.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace norvel {

namespace detail {

class RaceGate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

// Outcome of a raced operation; the first of body, time limit and cancel to report wins.
template<class T>
struct RaceState
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool settled = false;
    std::exception_ptr error;
    std::optional<Value> value;
    QPointer<RaceGate> gate;

    void fail(std::exception_ptr e)
    {
        if (settled)
            return;
        settled = true;
        error = std::move(e);
        wake();
    }
    void succeed(Value v)
    {
        if (settled)
            return;
        settled = true;
        value.emplace(std::move(v));
        wake();
    }
    // The waiter resumes from the event loop, never inside whoever settled (a cancel() call, say).
    void wake()
    {
        if (!gate)
            return;
        QMetaObject::invokeMethod(
            gate.data(),
            [g = gate] {
                if (g)
                    Q_EMIT g->settled();
            },
            Qt::QueuedConnection);
    }
};

template<class T, class F>
[[nodiscard]] QCoro::Task<void> driveRaceBody(F body, CancelToken token, std::shared_ptr<RaceState<T>> state)
{
    try {
        // The task is named before it is awaited: GCC 12 destroys argument temporaries of an awaited
        // call twice.
        auto task = body(token);
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->succeed(std::monostate{});
        } else {
            auto value = co_await std::move(task);
            state->succeed(std::move(value));
        }
    } catch (...) {
        state->fail(std::current_exception());
    }
}

// Runs body(workToken) against a time limit and, when given, a cancel token; onTimeout and onCancel
// (needed with a token) make the error each of them ends it with. The loser is told to stop through
// workToken and its outcome is ignored.
template<class T, class F>
[[nodiscard]] QCoro::Task<T> race(F body, qint64 limitMs, std::optional<CancelToken> watched,
                                  std::function<std::exception_ptr()> onTimeout,
                                  std::function<std::exception_ptr()> onCancel = {})
{
    auto state = std::make_shared<RaceState<T>>();
    auto gate = std::make_unique<RaceGate>();
    state->gate = gate.get();
    CancelToken workToken;

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, gate.get(), [state, workToken, onTimeout] {
        if (state->settled)
            return;
        state->fail(onTimeout());
        workToken.cancel();
    });
    if (watched) {
        watched->onCancel(gate.get(), [state, workToken, onCancel] {
            state->fail(onCancel());
            workToken.cancel();
        });
    }

    std::optional<QCoro::Task<void>> driver;
    if (!state->settled) {
        timer.start(int(std::clamp<qint64>(limitMs, 0, std::numeric_limits<int>::max())));
        driver.emplace(driveRaceBody<T>(std::move(body), workToken, state));
    }
    if (!state->settled)
        co_await qCoro(gate.get(), &RaceGate::settled);
    timer.stop();
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}

} // namespace detail

} // namespace norvel
