#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <exception>
#include <optional>

namespace norvel::test {

// Runs a task to completion on a nested event loop and returns its value (rethrows its exception).
template<class T>
T runTask(QCoro::Task<T> task, int timeoutMs = 30000)
{
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = wrapper();
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (error)
        std::rethrow_exception(error);
    if (!value)
        throw std::runtime_error("task did not finish in time");
    return std::move(*value);
}

inline void runTask(QCoro::Task<void> task, int timeoutMs = 30000)
{
    auto wrap = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    runTask<bool>(wrap(std::move(task)), timeoutMs);
}

// Awaits a task the test leaves running and stores its value when it ends; the test polls with QTRY_*.
template<class T>
QCoro::Task<void> storeWhenDone(QCoro::Task<T> task, std::optional<T> *out)
{
    T value = co_await std::move(task);
    *out = std::move(value);
}

inline QCoro::Task<void> flagWhenDone(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// The code() of the E that the task fails with, or "none" when it does not fail.
template<class E>
QString failureCode(QCoro::Task<void> task)
{
    try {
        runTask(std::move(task));
    } catch (const E &e) {
        return e.code();
    }
    return QStringLiteral("none");
}

} // namespace norvel::test
