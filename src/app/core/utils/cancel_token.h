#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace norvel {

class CancelTokenState : public QObject
{
    Q_OBJECT
public:
    bool fired = false;

Q_SIGNALS:
    void cancelled();
};

// A one-shot signal that asks running work to stop (a stage's time limit, a cancelled job).
// Copies share the same state; a default-constructed token is fresh and unfired.
class CancelToken
{
public:
    CancelToken() : d(std::make_shared<CancelTokenState>()) { }

    void cancel() const
    {
        if (d->fired)
            return;
        d->fired = true;
        Q_EMIT d->cancelled();
    }

    bool isCancelled() const { return d->fired; }

    // Runs fn once when the token fires, or at once when it already has. The connection is dropped
    // together with ctx, so work that ended never hears a later cancel.
    void onCancel(QObject *ctx, std::function<void()> fn) const
    {
        if (d->fired) {
            fn();
            return;
        }
        QObject::connect(d.get(), &CancelTokenState::cancelled, ctx, std::move(fn), Qt::SingleShotConnection);
    }

private:
    std::shared_ptr<CancelTokenState> d;
};

} // namespace norvel
