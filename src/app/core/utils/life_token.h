#pragma once

#include <memory>

namespace norvel {

// Tells a coroutine of a plain (non-QObject) class whether its object still exists after a co_await, the
// way a QPointer does for a QObject. A task that runs on unawaited may outlive the object that started it.
//
//   const LifeToken::Watch alive = m_life.watch();
//   co_await storage.read(key);
//   if (!alive) co_return;
class LifeToken
{
public:
    class Watch
    {
    public:
        explicit operator bool() const { return *m_alive; }

    private:
        friend class LifeToken;
        explicit Watch(std::shared_ptr<const bool> alive) : m_alive(std::move(alive)) { }
        std::shared_ptr<const bool> m_alive;
    };

    LifeToken() = default;
    LifeToken(const LifeToken &) = delete;
    LifeToken &operator=(const LifeToken &) = delete;
    ~LifeToken() { *m_alive = false; }

    Watch watch() const { return Watch(m_alive); }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace norvel
