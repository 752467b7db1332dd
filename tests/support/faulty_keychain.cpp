/*
 * Wraps a real keychain backend so tests can stall or fail chosen keys. Each call counts itself in
 * pending, waits while its key is in holdKeys, then may throw before passing on to real. The guard
 * creates the backend under a per-process service name, clears every preference key before and
 * after, and installs it as the secure storage backend for its lifetime.
 */
#include "faulty_keychain.h"

#include "core/utils/keychain_backend.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QScopeGuard>

namespace norvel::test {

QCoro::Task<std::optional<QString>> FaultyKeychain::read(QString key)
{
    ++pending;
    // The guard runs when the coroutine ends, whether it returns or throws, so pending also drops
    // for failed calls.
    auto answered = qScopeGuard([this] { --pending; });
    co_await waitIfHeld(key);
    if (failReadKeys.contains(key))
        throw SecureStoreException("Timeout was reached");
    co_return co_await real->read(key);
}

QCoro::Task<void> FaultyKeychain::write(QString key, QString value)
{
    ++pending;
    auto answered = qScopeGuard([this] { --pending; });
    co_await waitIfHeld(key);
    maybeFail(key);
    co_await real->write(key, value);
}

QCoro::Task<void> FaultyKeychain::remove(QString key)
{
    ++pending;
    auto answered = qScopeGuard([this] { --pending; });
    co_await waitIfHeld(key);
    maybeFail(key);
    co_await real->remove(key);
}

QCoro::Task<void> FaultyKeychain::waitIfHeld(QString key)
{
    // Every waiter resumes on the one changed signal that release() emits.
    if (holdKeys.contains(key))
        co_await qCoro(&m_released, &NotifierBase::changed);
}

void FaultyKeychain::release()
{
    holdKeys.clear();
    Q_EMIT m_released.changed();
}

void FaultyKeychain::maybeFail(const QString &key)
{
    if (failChanges == 0 || !failChangeKeys.contains(key))
        return;
    // A negative count is never decremented, so -1 fails every change; 2 fails two changes and
    // then lets them through.
    if (failChanges > 0)
        --failChanges;
    throw SecureStoreException("The keychain refused the change");
}

FaultyKeychainGuard::FaultyKeychainGuard() : keychain(std::make_shared<FaultyKeychain>())
{
    keychain->real
        = std::make_shared<KeychainBackend>(QStringLiteral("NorvelTest-%1").arg(QCoreApplication::applicationPid()));
    for (const QString &key : PrefKeys::all())
        runTask(keychain->real->remove(key));
    SafeSecureStorage::setBackendForTesting(keychain);
}

FaultyKeychainGuard::~FaultyKeychainGuard()
{
    for (const QString &key : PrefKeys::all())
        runTask(keychain->real->remove(key));
    SafeSecureStorage::setBackendForTesting(nullptr);
}

} // namespace norvel::test
