#pragma once

#include <QObject>

namespace norvel {

// Holds one immutable value; screens watch `changed` and rebuild from `state()`.
class NotifierBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
    // A notifier that loads a stored value has finished reading it (whether or not the value changed).
    void loaded();
};

template<class S>
class Notifier : public NotifierBase
{
public:
    explicit Notifier(S initial = S{}, QObject *parent = nullptr)
        : NotifierBase(parent), m_state(std::move(initial)) { }

    const S &state() const { return m_state; }

    // Replaces the value and tells the watchers. Equal values are still published when S has no
    // operator==, so callers that need "only on change" compare first.
    void setState(S next)
    {
        if constexpr (requires(const S &a, const S &b) { a == b; }) {
            if (m_state == next)
                return;
        }
        m_state = std::move(next);
        Q_EMIT changed();
    }

protected:
    S m_state;
};

} // namespace norvel
