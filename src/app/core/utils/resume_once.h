#pragma once

#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>

namespace norvel {

// Suspends a coroutine until `arm` calls the wake function it was given, then resumes it from the event
// loop. Unlike a signal awaiter bound to its sender, it can be woken by several signals (a result and
// destroyed()), and it resumes only once. Keep it in a named variable: GCC 12 mishandles
// non-trivial temporaries inside co_await expressions.
class ResumeOnce
{
public:
    using Wake = std::function<void()>;
    explicit ResumeOnce(std::function<void(Wake)> arm) : m_arm(std::move(arm)) { }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        auto fired = std::make_shared<bool>(false);
        m_arm([h, fired] {
            if (*fired)
                return;
            *fired = true;
            QTimer::singleShot(0, [h] { h.resume(); });
        });
    }
    void await_resume() const noexcept { }

private:
    std::function<void(Wake)> m_arm;
};

} // namespace norvel
