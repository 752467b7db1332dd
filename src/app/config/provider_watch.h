#pragma once

#include "core/utils/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace norvel {

// Calls onChange at each change of the provider's notifier, and again once a rebuilt notifier (the
// local wipe and sign-in invalidate some providers) has replaced it.
template<class T>
void watchAcrossRebuilds(QObject *owner, ProviderContainer &container, const Provider<T> &provider,
                         std::function<void()> onChange)
{
    T &n = container.read(provider);
    QObject::connect(&n, &NotifierBase::changed, owner, onChange);
    QObject::connect(&n, &QObject::destroyed, owner, [owner, &container, &provider, onChange] {
        QTimer::singleShot(0, owner, [owner, &container, &provider, onChange] {
            watchAcrossRebuilds(owner, container, provider, onChange);
            onChange();
        });
    });
}

} // namespace norvel
