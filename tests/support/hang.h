#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QObject>

#include <chrono>
#include <stdexcept>

namespace norvel::test {

// A step that never finishes (and never wakes up later to disturb another test).
inline QCoro::Task<void> hangForever()
{
    static QObject *never = new QObject;
    co_await qCoro(never, &QObject::destroyed);
}

// A step that fails after a turn of the event loop.
inline QCoro::Task<void> failLater(QString message)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error(message.toStdString());
}

} // namespace norvel::test
