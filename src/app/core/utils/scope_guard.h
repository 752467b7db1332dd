#pragma once

#include <utility>

namespace norvel {

// Runs its clean-up when the scope ends, unless dismissed first: the clean-up of a failure path, without
// a catch-all that rethrows. In a coroutine the guard may live across a co_await; it runs when the
// frame's scope unwinds, also when the coroutine ends with an exception.
template<class F>
class ScopeGuard
{
public:
    explicit ScopeGuard(F cleanup) : m_cleanup(std::move(cleanup)) { }
    ~ScopeGuard()
    {
        if (m_armed)
            m_cleanup();
    }
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;

    // The work succeeded: nothing to undo.
    void dismiss() { m_armed = false; }

private:
    F m_cleanup;
    bool m_armed = true;
};

template<class F>
[[nodiscard]] ScopeGuard<F> onScopeExit(F cleanup)
{
    return ScopeGuard<F>(std::move(cleanup));
}

} // namespace norvel
